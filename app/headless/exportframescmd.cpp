/*
 * Writes a numbered PNG sequence that covers one cycle of the instantaneous field. The arguments
 * give a list of evenly spaced phases, and renderExportImages draws one picture for each and
 * passes it to a callback that makes the folder on first use and writes the file. The callback
 * also collects the names it wrote, so that after a complete run the other frame names in the
 * folder can be deleted. A refusal from the application object is reported before a drawing or
 * writing error.
 */
#include "exportframescmd.h"

#include "exportimage.h"
#include "headlessapp.h"
#include "imagefile.h"
#include "localname.h"
#include "modeargs.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>

std::string exportFramesHelp() {
    return "          load FILE as File > Open would and write N pictures of the instantaneous\n"
           "          field over one cycle into the folder DIR (made when missing): "
           "frame-000.png,\n"
           "          frame-001.png, ... at the phases 360 k / N degrees after --phase; every\n"
           "          option of --export-image applies (--component, when given, must be inst).\n"
           "          Frames of an earlier run in DIR beyond this run's are removed (a line\n"
           "          says which); a link at a frame's name is replaced, not written through\n"
           "  --frames N            the number of pictures, 1 to " +
           std::to_string(kMaxExportFrames) + "\n";
}

namespace {

// "frame-007.png": at least three digits, as many as the last index needs.
QString frameName(std::size_t k, std::size_t count) {
    // The width follows the last index, so names sort in frame order: 1000 pictures end at 999 and
    // keep three digits, 1001 end at 1000 and give frame-0007.png. `count` must be at least 1, or
    // the unsigned subtraction wraps.
    const int digits = std::max<int>(3, int(std::to_string(count - 1).size()));
    return QString("frame-%1.png").arg(qulonglong(k), digits, 10, QChar('0'));
}

bool isFrameName(const std::string& name) {
    constexpr std::string_view head = "frame-", tail = ".png";
    // `<=` turns away "frame-.png", which has no digits, and keeps the subtraction below from
    // wrapping on short names.
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    // The number of digits is free, so frame-0007.png from a longer run is still recognised beside
    // this run's frame-007.png.
    for (std::size_t i = head.size(); i < name.size() - tail.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

// Only collects names; the caller deletes after the walk has ended. An error while listing ends
// the loop through `ec` and leaves the names found so far. Sorting lets the caller name the first
// and last in its message.
std::vector<std::string> staleFrames(const std::string& dir, const std::set<std::string>& written) {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isFrameName(name) && !written.count(name))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

int runExportFrames(const std::vector<std::string>& args) {
    ExportOptions o;
    int frames = 0;
    std::string error;
    if (!parseExportFramesArguments(args, o, frames, error))
        return failWith(error);
    const HeadlessApplication app;
    const double first = o.phase.value_or(0.0);
    std::vector<double> phases(static_cast<std::size_t>(frames));
    // Stops one step short of the full turn, so a looping video does not show the same phase
    // twice: 4 frames from --phase 30 give 30, 120, 210 and 300.
    for (std::size_t k = 0; k < phases.size(); ++k)
        phases[k] = first + 360.0 * double(k) / double(frames);
    const QDir dir(nameFromBytes(o.out)); // a folder name that is not UTF-8 kept as its bytes
    bool ok = false, made = false;
    std::set<std::string> written;
    try {
        ok = renderExportImages(
            o, phases,
            [&](std::size_t k, const QImage& picture, std::string& problem) {
                // The folder is made once FILE has loaded and a picture is there to go in it.
                if (!made) {
                    std::error_code ec;
                    std::filesystem::create_directories(o.out, ec);
                    if (ec || !std::filesystem::is_directory(o.out)) {
                        problem = "vireo --export-frames: cannot make the folder " + o.out +
                                  (ec ? ": " + ec.message() : std::string());
                        return false;
                    }
                    made = true;
                }
                const QString name = frameName(k, phases.size());
                const std::string path = (std::filesystem::path(o.out) / nameBytes(name)).string();
                // A link at a frame's name is replaced, never written through to its target.
                std::error_code ec;
                // symlink_status looks at the link itself, where status would follow it to its
                // target. A name not in use yet is no link, and nothing is removed.
                if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
                    std::filesystem::remove(path, ec);
                written.insert(nameBytes(name));
                // Frames can be made again: no sync of their own, one of the folder at the end.
                return writeImageFile(picture, dir.filePath(name), problem, SafeFile::Sync::Later);
            },
            error);
        // Frames of an earlier, longer run would join this run's in a video of frame-*.png.
        if (ok) {
            // Reached only when each picture was written, so a failed run leaves the older frames
            // in place.
            const std::vector<std::string> stale = staleFrames(o.out, written);
            for (const std::string& f : stale) {
                std::error_code ec;
                std::filesystem::remove(std::filesystem::path(o.out) / f, ec);
            }
            if (!stale.empty())
                std::cerr << o.out << ": removed " << stale.size()
                          << (stale.size() == 1 ? " frame" : " frames") << " of an earlier run ("
                          << stale.front() << (stale.size() > 1 ? " to " + stale.back() : "")
                          << ")\n";
        }
        // A failed sync fails the command too, although the pictures are written.
        ok = ok && syncFolder(o.out, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (const std::string refused = app.refusal("vireo --export-frames: ", o.file);
        !refused.empty())
        return failWith(refused);
    if (!ok)
        return failWith(error.empty() ? o.file + ": no pictures" : error);
    return 0;
}
