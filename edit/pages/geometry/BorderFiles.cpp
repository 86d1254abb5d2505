/*
 * Finds and decodes the image files that borders are made from. The folder is either a default
 * beside the program or an override kept in one string behind one mutex. Listing a folder gives
 * sorted full paths, and such a path can then be decoded at a requested size into a bitmap whose
 * rows run from the bottom up. Failures come back as an empty list or a null image.
 */
#include "edit/pages/geometry/BorderFiles.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <mutex>

namespace {

std::mutex& FolderLock()
{
    static std::mutex lock;
    return lock;
}

std::u16string& FolderOverride()
{
    static std::u16string folder;
    return folder;
}

} // namespace

namespace orquil::geometry {

bool IsBorderImageFile(const std::u16string& path)
{
    const QString lower = QString::fromStdU16String(path).toLower();
    for (const char* ending : {".bmp", ".jpg", ".gif", ".tif", ".emf", ".png"})
        if (lower.contains(QLatin1String(ending)))
            return true;
    return false;
}

// The lock is held while the override is copied into the return value, so SetBordersFolder cannot
// change the string halfway.
std::u16string GetBordersFolder()
{
    {
        std::lock_guard lock(FolderLock());
        if (!FolderOverride().empty())
            return FolderOverride();
    }
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/borders")).toStdU16String();
}

void SetBordersFolder(const std::u16string& folder)
{
    std::lock_guard lock(FolderLock());
    FolderOverride() = folder;
}

std::vector<std::u16string> ListBorderFiles(const std::u16string& folder)
{
    std::vector<std::u16string> files;
    const QDir dir(QString::fromStdU16String(folder));
    if (!dir.exists())
        return files;
    // Sorted by name: the folder's own order is arbitrary, and stored numbers index this list.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const std::u16string path = dir.filePath(name).toStdU16String();
        if (IsBorderImageFile(path))
            files.push_back(path);
    }
    return files;
}

CDIBPtr LoadBorderImage(const std::u16string& path, int width, int height, bool grey)
{
    if (width <= 0 || height <= 0 || width > 60000 || height > 60000)
        return {};
    QImageReader reader(QString::fromStdU16String(path));
    reader.setScaledSize(QSize(width, height));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The copy below reads exactly width pixels from height rows, so an image of another size is
    // stretched first, whatever its proportions.
    if (image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGB888);
    CDIBFactory::CreateInstance();
    CDIBPtr dib = grey ? CDIBFactory::Acquire()->GetGreyDIB(width, height)
                       : CDIBFactory::Acquire()->GetDIB(width, height, 24);
    if (!dib.IsValid())
        return {};
    for (int y = 0; y < height; ++y) {
        const uchar* from = image.constScanLine(y);
        BYTE* to = dib->GetScanLine(height - 1 - y); // memory rows count from the bottom
        for (int x = 0; x < width; ++x) {
            const uchar r = from[3 * x], g = from[3 * x + 1], b = from[3 * x + 2];
            if (grey) {
                // The weights add up to 1000, so white stays 255 and the result fits a byte; pure
                // red gives 255 * 299 / 1000 = 76.
                to[x] = static_cast<BYTE>((r * 299 + g * 587 + b * 114) / 1000);
            } else {
                // The decoded image holds red first, the bitmap blue first.
                to[3 * x] = b;
                to[3 * x + 1] = g;
                to[3 * x + 2] = r;
            }
        }
    }
    return dib;
}

} // namespace orquil::geometry
