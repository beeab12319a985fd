#include "exportframescmd.h"

#include "exportimage.h"
#include "headlessapp.h"
#include "imagefile.h"
#include "localname.h"
#include "modeargs.h"

#include <QDir>
#include <QString>

#include <filesystem>
#include <iostream>

std::string exportFramesHelp() {
    return "          load FILE as File > Open would and write N pictures of the instantaneous\n"
           "          field over one cycle into the folder DIR (made when missing): "
           "frame-000.png,\n"
           "          frame-001.png, ... at the phases 360 k / N degrees after --phase; every\n"
           "          option of --export-image applies (--component, when given, must be inst)\n"
           "  --frames N            the number of pictures, 1 to " +
           std::to_string(kMaxExportFrames) + "\n";
}

namespace {

// "frame-007.png": at least three digits, as many as the last index needs.
QString frameName(std::size_t k, std::size_t count) {
    const int digits = std::max<int>(3, int(std::to_string(count - 1).size()));
    return QString("frame-%1.png").arg(qulonglong(k), digits, 10, QChar('0'));
}

} // namespace

int runExportFrames(const std::vector<std::string>& args) {
    ExportOptions o;
    int frames = 0;
    std::string error;
    if (!parseExportFramesArguments(args, o, frames, error))
        return failWith(error);
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (ec || !std::filesystem::is_directory(o.out))
        return failWith("vireo --export-frames: cannot make the folder " + o.out +
                        (ec ? ": " + ec.message() : std::string()));
    const HeadlessApplication app;
    const double first = o.phase.value_or(0.0);
    std::vector<double> phases(static_cast<std::size_t>(frames));
    for (std::size_t k = 0; k < phases.size(); ++k)
        phases[k] = first + 360.0 * double(k) / double(frames);
    const QDir dir(nameFromBytes(o.out)); // a folder name that is not UTF-8 kept as its bytes
    bool ok = false;
    try {
        ok = renderExportImages(
            o, phases,
            [&](std::size_t k, const QImage& picture, std::string& problem) {
                // Frames can be made again: no sync of their own, one of the folder at the end.
                return writeImageFile(picture, dir.filePath(frameName(k, phases.size())), problem,
                                      SafeFile::Sync::Later);
            },
            error);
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
