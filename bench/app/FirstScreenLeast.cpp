// The least Qt program that shows a folder's thumbnails: a QListView in icon mode whose thumbnails
// QImageReader makes with setScaledSize on a QThreadPool of all cores. The first-screen benchmark
// starts it as a program of its own, so its peak memory is that of a program linking Qt only.
//
//   first_screen_least FOLDER WIDTH HEIGHT
//
// Writes "FIRST_SCREEN WHOLE_FOLDER" in seconds to its standard output (negative: not reached),
// then the thumbnails on the first screen, on the fullest screen and on every screen summed,
// timed from its application being made, as the benchmark times the program from the start of its
// start-up path.

#include "bench/app/FirstScreenWatch.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHash>
#include <QImageReader>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::bench::first_screen;

namespace {

class LeastModel final : public QAbstractListModel {
public:
    explicit LeastModel(std::vector<std::string> files) : m_files(std::move(files))
    {
        m_placeholder = QPixmap(kThumbnail);
        m_placeholder.fill(QColor(200, 200, 200));
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_files.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        if (role == Qt::DisplayRole)
            return QString::fromStdString(fs::path(m_files[static_cast<std::size_t>(row)]).filename().string());
        if (role != Qt::DecorationRole)
            return {};
        if (const auto found = m_thumbnails.find(row); found != m_thumbnails.end())
            return *found;
        if (!m_asked.contains(row)) {
            m_asked.insert(row);
            const QString path = QString::fromStdString(m_files[static_cast<std::size_t>(row)]);
            QPointer<LeastModel> model(const_cast<LeastModel*>(this));
            QThreadPool::globalInstance()->start([model, path, row] {
                QImageReader reader(path);
                reader.setScaledSize(reader.size().scaled(kThumbnail, Qt::KeepAspectRatio));
                const QImage image = reader.read();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [model, image, row] {
                        if (model)
                            model->Arrived(row, image);
                    },
                    Qt::QueuedConnection);
            });
        }
        return m_placeholder;
    }

private:
    void Arrived(int row, const QImage& image)
    {
        m_thumbnails.insert(row, QPixmap::fromImage(image));
        Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole});
    }

    std::vector<std::string> m_files;
    QPixmap m_placeholder;
    mutable QHash<int, QPixmap> m_thumbnails;
    mutable QSet<int> m_asked;
};

/// A window side from the command line: 1 to 16384 pixels, else 0.
int Side(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= 16384 ? static_cast<int>(value) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QSize window(argc == 4 ? Side(argv[2]) : 0, argc == 4 ? Side(argv[3]) : 0);
    if (window.isEmpty()) {
        std::fprintf(stderr, "usage: first_screen_least FOLDER WIDTH HEIGHT\n");
        return 2;
    }
    std::error_code error;
    if (!fs::is_directory(argv[1], error)) {
        std::fprintf(stderr, "first_screen_least: %s is not a folder\n", argv[1]);
        return 2;
    }
    QApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> files;
    for (fs::directory_iterator entry(argv[1], error), end; !error && entry != end; entry.increment(error))
        files.push_back(entry->path().string());
    if (error) {
        std::fprintf(stderr, "first_screen_least: cannot list %s: %s\n", argv[1], error.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());
    SeenTimes result;
    const int pictures = static_cast<int>(files.size());
    {
        LeastModel model(std::move(files));
        QListView view;
        view.setViewMode(QListView::IconMode);
        view.setIconSize(kThumbnail);
        view.setUniformItemSizes(true);
        view.setResizeMode(QListView::Adjust);
        view.setModel(&model);
        view.resize(window);
        view.show();
        view.setFocus();
        MeasureSeen(&view, &view, start, pictures, result);
        QThreadPool::globalInstance()->waitForDone();
    }
    std::printf("%.9g %.9g %d %d %d\n", result.firstScreen, result.wholeFolder, result.firstScreenShown,
                result.mostShown, result.thumbnailsSeen);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
