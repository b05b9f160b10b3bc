/*
 * Plans and runs the conversion of many dump files to pictures. PlanConversion fixes every output
 * name and refuses clashes before anything is written; RunConversion then lets worker threads take
 * items from the plan by a shared index, each calling ConvertOne, while the calling thread reports
 * the items in order. The plan's items and the index are shared under one mutex until all items
 * are done. A refused or failed item carries its error and does not stop the others.
 */
#include "core/batch_convert.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/exception.h"
#include "base/file_io.h"
#include "core/decode_summary.h"
#include "core/screen_picture.h"
#include "core/zorvik_doc.h"
#include "crash/fault_handler.h"
#include "present/encoder_table.h"
#include "present/image_export.h"
#include "present/print_decoder.h"

namespace fs = std::filesystem;

namespace {

// The unsigned char matters: std::tolower is undefined for negative values, which a plain char can
// hold.
std::string Lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A path as it names a file, for telling two names of one file apart.
std::string SameFileKey(const std::string& path) {
    // Works on the text of the path, so the file need not exist yet: "a/../b.png" and "b.png" get
    // one key. Symbolic links are not followed.
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

std::string OutputFor(const std::string& input, const ConvertOptions& options,
                      const std::string& extension) {
    const fs::path in(input);
    const fs::path folder = options.folder.empty() ? in.parent_path() : fs::path(options.folder);
    // Only the last extension goes: "scans/a.v1.prn" with ".png" gives "scans/a.v1.png" when no
    // folder is set.
    return (folder / in.stem()).string() + extension;
}

// A file error's text on one line, without the file's name in front (the
// line starts with it already).
std::string OneLine(std::string text, const std::string& input) {
    if (text.starts_with(input + "\n"))
        text.erase(0, input.size() + 1);
    std::ranges::replace(text, '\n', ' ');
    return text;
}

// The conversions' shared state: the next file to take, and who is done.
struct Progress {
    // Guards `next` and also the plan's items while the workers run.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
};

} // namespace

std::string ConvertFormatExtension(const std::string& format) {
    const std::string extension = Lower(format.starts_with('.') ? format : "." + format);
    // An empty format or a lone "." leaves just the dot, which is no extension.
    if (extension.size() < 2)
        return {};
    // The encoder is looked up by file name, so a made-up stem "x" goes in front.
    return FindImageEncoder("x" + extension) ? extension : std::string();
}

std::vector<ConvertItem> PlanConversion(const std::vector<std::string>& inputs,
                                        const ConvertOptions& options) {
    const std::string extension = ConvertFormatExtension(options.format);
    // All inputs are gathered before any output is judged, so an output that would hit an input
    // further down the list is found too.
    std::map<std::string, std::string> inputKeys; // file -> its name as given
    for (const std::string& input : inputs)
        inputKeys.emplace(SameFileKey(input), input);
    std::map<std::string, std::string> taken; // output file -> the input that takes it
    std::vector<ConvertItem> plan;
    for (const std::string& input : inputs) {
        ConvertItem item;
        item.input = input;
        item.output = OutputFor(input, options, extension);
        const std::string key = SameFileKey(item.output);
        // This comes first so that a refused item does not claim the output name. With one folder
        // for all, x/a.prn and y/a.prn both want a.png: the first takes it and the second is
        // refused.
        if (const auto it = inputKeys.find(key); it != inputKeys.end())
            item.error = "its picture " + item.output + " would replace the input " + it->second +
                         ": not written";
        else if (const auto [at, fresh] = taken.emplace(key, input); !fresh)
            item.error = "its picture " + item.output + " would also be the picture of " +
                         at->second + ": not written";
        // A refused item counts as done already, so the workers pass over it and it is only
        // reported.
        item.done = item.Failed();
        plan.push_back(std::move(item));
    }
    return plan;
}

void ConvertOne(ConvertItem& item, const ConvertOptions& options) {
    const AppSettings& settings = options.picture;
    // Set at the start so that every early return leaves the item done; RunConversion would
    // otherwise wait for it without end.
    item.done = true;
    ScreenPicture picture;
    try {
        DecodePrintOut(item.input, settings.m_bClassicPicture, picture);
    } catch (const CNoPrintOutException&) {
        item.error = kNoPrintOut;
        return;
    } catch (const CException& error) {
        item.error = OneLine(error.ReportText(), item.input);
        return;
    }
    picture.SetDocumentPath(item.input);
    if (!settings.m_bClassicPicture) {
        if (std::string why = NoPictureReason(picture); !why.empty()) {
            item.error = "no picture: " + why;
            return;
        }
    }
    item.summary = DecodeLine(picture, false);
    const std::string caption = picture.Caption();
    // A new picture is synced with the others when the batch is done.
    const auto saved = picture.CapturedPlot()
                           ? SavePlotImage(*picture.CapturedPlot(), item.output,
                                           settings.PlotOptions(caption), CommitSync::Replacing)
                           : SavePictureImage(picture.ShownDots(settings), item.output,
                                              settings.PrintedPage(caption), CommitSync::Replacing);
    if (!saved)
        item.error = saved.error();
}

void RunConversion(std::vector<ConvertItem>& plan, const ConvertOptions& options, int workers,
                   const std::function<void(const ConvertItem&)>& finished,
                   const std::atomic<bool>* cancel) {
    // The pictures' folder is made first; when it cannot be, no file can
    // be converted, and each says why.
    std::error_code ec;
    if (!options.folder.empty())
        fs::create_directories(options.folder, ec);
    // After a failed folder each open item is marked done here, so the workers find nothing to
    // take.
    for (ConvertItem& item : plan)
        if (ec && !item.done) {
            item.error = "cannot make the folder " + options.folder + ": " + ec.message();
            item.done = true;
        }
    Progress progress;
    const auto work = [&] {
        CoverThreadForFaults();
        for (;;) {
            std::size_t index = 0;
            {
                // The index moves only under the lock, so no two workers get the same item. On
                // cancel it stays where it is, which the reporting loop relies on.
                const std::lock_guard lock(progress.mutex);
                while (progress.next < plan.size() && plan[progress.next].done)
                    ++progress.next;
                if (progress.next == plan.size() || (cancel && *cancel))
                    return;
                index = progress.next++;
            }
            // Converted as a copy, outside the lock, so that files run side by side; the whole
            // item is put back at once, `done` included.
            ConvertItem item = plan[index];
            ConvertOne(item, options);
            const std::lock_guard lock(progress.mutex);
            plan[index] = std::move(item);
            progress.changed.notify_all();
        }
    };
    // Declared after `progress` and `work`, so the threads are joined before what they use is
    // destroyed, also when `finished` throws.
    std::vector<std::jthread> threads;
    // Eight workers for three files make three threads. The inner max keeps the upper bound at 1
    // for an empty plan, as clamp needs bounds in order.
    const int count =
        std::clamp(workers, 1, static_cast<int>(std::max<std::size_t>(plan.size(), 1)));
    threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back(work);

    for (std::size_t reported = 0; reported < plan.size(); ++reported) {
        std::unique_lock lock(progress.mutex);
        while (!plan[reported].done) {
            // Once cancelled, a file no worker has taken never will be.
            if (cancel && *cancel && progress.next <= reported) {
                plan[reported].error = kCancelledText;
                plan[reported].done = true;
                break;
            }
            // Setting `cancel` does not notify `changed`, so the wait ends every 50 ms to look at
            // the flag again.
            progress.changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        // `finished` gets a copy with the lock released, so a slow callback does not hold up the
        // workers.
        const ConvertItem item = plan[reported];
        lock.unlock();
        finished(item);
    }
    // The new pictures reach the disk together, once.
    std::set<std::string> folders;
    // Every item is done by now and no worker writes to the plan any more, so it is read without
    // the lock.
    for (const ConvertItem& item : plan)
        if (!item.Failed())
            folders.insert(fs::path(item.output).parent_path().string());
    for (const std::string& folder : folders)
        SyncFolder(folder);
}
