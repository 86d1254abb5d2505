/*
 * Copies the ticked rows of a device list into one folder, row by row, and hands back a result
 * that tells the caller how the run ended. Each row gets a target name, is written there or beside
 * the file it will replace, is renamed by the template when that is on, and last is turned and
 * catalogued. One duplicate policy, one counter and one byte count run through the whole loop.
 * Device files are deleted only after the loop, and only when the run was neither cancelled nor
 * aborted and its last ticked row did not fail.
 */
#include "import/acquire/AcquireTransfer.h"

#include "import/ImportNaming.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orquil::acquire {

namespace {

// Looks at the entry itself and not at what a link points to, so a link whose target is gone still
// counts as taken. The error code keeps a failed query from throwing.
bool PathTaken(const std::u16string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(path), ec));
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty() || folder.back() == u'/')
        return folder + name;
    return folder + u"/" + name;
}

} // namespace

std::u16string AcquireTransferResult::FailureText() const
{
    std::u16string text;
    for (const std::u16string& name : failed)
        text += name + u"\r\n";
    return text;
}

// Works out what the folder, its slash and the extension leave of 259 characters and cuts the end
// of the name to that. With folder "/p" and extension ".jpg" the base takes 3 and the extension 4,
// so room is 252 and a name of 300 keeps its first 252. The lengths are signed, so a very long
// folder gives a negative room and not a huge one.
std::u16string TemplatePath(const std::u16string& folder, std::u16string name, const std::u16string& extension)
{
    const std::u16string base = folder.empty() || folder.back() == u'/' ? folder : folder + u"/";
    const long long room = 259 - static_cast<long long>(base.size()) - static_cast<long long>(extension.size());
    if (room > 0 && static_cast<long long>(name.size()) > room)
        name.resize(static_cast<std::size_t>(room));
    return base + name + extension;
}

AcquireTransferResult RunAcquireTransfer(CAcquireFLController& controller, const AcquireTransferSettings& settings,
                                         const AcquireTransferServices& services, const std::atomic<bool>& cancel)
{
    AcquireTransferResult result;
    std::uint64_t total = 0;
    // Summed before the first copy, because a row that fails loses its tick on the way while the
    // total has to stay fixed for the bar.
    for (int row = 0; row < controller.GetCount(); ++row)
        if (controller.IsChecked(row))
            total += controller.GetItemSize(row);
    std::uint64_t done = 0;
    int counter = 1;
    // Both duplicate checks, the one before the copy and the one after the rename, work on this
    // same variable, so the choice is shared between them.
    int policy = kDuplicateAsk;
    bool lastFailed = false; // the copy of the last ticked file failed
    const auto report = [&](const std::u16string& target) {
        if (services.progress)
            services.progress(done, total, target);
    };
    // Within a file: the device's own count moves the bar, and a cancel stops the copy at once.
    std::u16string current;
    // The count covers the current file alone and is added to done, which grows only when a row is
    // finished: with 2,000,000 bytes done and 500,000 of this file copied, the service is told
    // 2,500,000.
    controller.SetTransferProgress([&](std::uint64_t bytes) {
        if (services.progress)
            services.progress(done + bytes, total, current);
        return !cancel.load();
    });
    // The callback above refers to locals of this function, so it must be taken off the controller
    // on every way out. Being declared after those locals, this object is destroyed before them.
    struct ProgressReset {
        CAcquireFLController& controller;
        ~ProgressReset() { controller.SetTransferProgress({}); }
    } resetProgress{controller};

    for (int row = 0; row < controller.GetCount(); ++row) {
        if (cancel.load()) {
            result.cancelled = true;
            break;
        }
        if (!controller.IsChecked(row))
            continue;
        // Cleared for each ticked row, so only the last one decides about deleting. With three
        // ticked, a failure of the second still lets the first and third be deleted; a failure of
        // the third deletes nothing.
        lastFailed = false;
        bool devicePreview = false;
        if (services.preview) {
            const std::vector<std::uint8_t> small = controller.ReadItemThumbnail(row);
            if (!small.empty()) {
                services.preview(small, {});
                devicePreview = true;
            }
        }
        const std::uint64_t size = controller.GetItemSize(row);
        std::u16string target = JoinPath(settings.destination, controller.GetItemFileName(row));
        // Where the device's bytes go first; with replace, beside the old file, so a failed copy
        // leaves it whole.
        std::u16string writeTo = target;
        bool replaceAfter = false;
        if (PathTaken(target)) {
            if (settings.rename) {
                // With template naming on, this name is only a stage, so nobody is asked here: a
                // taken one gets a number, and the duplicate question waits for the final name.
                if (!NumberDuplicateFileName(target)) {
                    result.failed.push_back(controller.GetItemFileName(row));
                    lastFailed = true;
                    controller.SetCheck(row, false);
                    // Failed and skipped rows add their full size too, otherwise done would end
                    // short of the total.
                    done += size;
                    report(target);
                    continue;
                }
                writeTo = target;
            } else {
                const DuplicateDecision decision = ResolveDuplicateName(policy, target, services.askDuplicate);
                if (decision.stop) {
                    result.cancelled = true;
                    break;
                }
                if (decision.skip) {
                    if (!devicePreview && services.preview)
                        services.preview({}, target);
                    done += size;
                    report(target);
                    continue;
                }
                writeTo = target;
                if (decision.replace) {
                    replaceAfter = true;
                    if (!NumberDuplicateFileName(writeTo)) {
                        result.failed.push_back(controller.GetItemFileName(row));
                        lastFailed = true;
                        controller.SetCheck(row, false);
                        done += size;
                        report(target);
                        continue;
                    }
                }
            }
        }
        report(target);
        current = target;
        if (!controller.TransferItem(row, writeTo)) {
            // Stopped by Cancel: not a failure to show the user, the run ends here.
            if (cancel.load()) {
                result.cancelled = true;
                break;
            }
            // The device keeps its file; nothing of it is left here.
            controller.SetCheck(row, false);
            result.failed.push_back(controller.GetItemFileName(row));
            lastFailed = true;
            done += size;
            report(target);
            continue;
        }
        // The old file cannot go: this picture is passed over (its card file stays and no deletion
        // follows when it was the last), and the run goes on with the next unless it was cancelled.
        const auto passOver = [&](const std::u16string& copy) {
            std::error_code ec;
            fs::remove(fs::path(copy), ec);
            if (cancel.load()) {
                result.cancelled = true;
                return false;
            }
            lastFailed = true;
            done += size;
            report(target);
            return true;
        };
        if (replaceAfter && !MoveFileOver(writeTo, target)) {
            if (!passOver(writeTo))
                break;
            continue;
        }

        std::u16string path = target;
        bool skipped = false;
        std::u16string kept; // a skipped copy: the file already there
        if (settings.rename) {
            std::u16string name;
            if (!services.expandName || !services.expandName(settings.nameTemplate, path, counter, name))
                name.clear();
            // Advances for each copy that gets this far, even when no name came out, so the number
            // passed for the next file is always a new one.
            ++counter;
            if (name.empty() || name == u" ")
                name = DateTimeFileName();
            const std::u16string extension = fs::path(path).extension().u16string();
            std::u16string renamed = TemplatePath(settings.destination, name, extension);
            // A template may yield the name the copy already has. Without this test the copy would
            // be found as its own duplicate.
            if (renamed != path) {
                bool replace = false;
                if (PathTaken(renamed)) {
                    const DuplicateDecision decision = ResolveDuplicateName(policy, renamed, services.askDuplicate);
                    if (decision.stop) {
                        std::error_code ec;
                        // The copy already lies in the folder under its first name; a stop at this
                        // question takes it away again.
                        fs::remove(fs::path(path), ec);
                        result.cancelled = true;
                        break;
                    }
                    if (decision.skip) {
                        // The copy goes; the file already there is another picture.
                        std::error_code ec;
                        if (!fs::remove(fs::path(path), ec)) {
                            // A copy that cannot be removed ends the run as aborted, which also
                            // rules out the deletion on the device.
                            result.aborted = true;
                            break;
                        }
                        skipped = true;
                        kept = renamed;
                    }
                    replace = decision.replace;
                }
                if (!skipped) {
                    std::error_code ec;
                    bool moved = false;
                    if (replace) {
                        moved = MoveFileOver(path, renamed);
                    } else {
                        fs::rename(fs::path(path), fs::path(renamed), ec);
                        moved = !ec;
                    }
                    if (!moved && replace) {
                        if (!passOver(path))
                            break;
                        continue;
                    }
                    if (!moved) {
                        result.aborted = true;
                        break;
                    }
                    path = renamed;
                }
            }
        }
        done += size;
        if (skipped) {
            // Not acquired: its device file stays and is not deleted later.
            if (!devicePreview && services.preview)
                services.preview({}, kept);
            report(target);
            continue;
        }
        // From here the row counts as acquired: the rows noted here are the ones deleted from the
        // device at the end.
        result.written.push_back(path);
        result.transferredRows.push_back(row);
        if (settings.rotate && services.rotate) {
            const int orientation = services.readOrientation ? services.readOrientation(path) : 0;
            const bool exifOn = services.exifRotateOn ? services.exifRotateOn() : true;
            const bool still = services.isStillImage ? services.isStillImage(path) : false;
            // The optional is tested and not its value, since an angle of 0 is also a request to
            // turn.
            if (const auto angle = orquil::import::ImportRotation(orientation, exifOn, still))
                services.rotate(path, *angle);
        }
        // Comes after the turning, so the catalogue is given the file in its final state.
        if (services.catalogue)
            services.catalogue(path);
        // Shown as it now stands, turned upright.
        if (!devicePreview && services.preview)
            services.preview({}, path);
        report(path);
    }

    // A cancel during the last file still counts: the device keeps every file.
    if (cancel.load())
        result.cancelled = true;
    // A run whose last ticked file did not copy deletes nothing: the card keeps every file.
    if (!result.cancelled && !result.aborted && !lastFailed && settings.deleteAfter &&
        !result.transferredRows.empty())
        result.deleteFailed = !controller.DeleteItems(result.transferredRows);
    return result;
}

} // namespace orquil::acquire
