#include "exportimage.h"

#include "application.h"
#include "fieldstore.h"
#include "imagefile.h"
#include "modeargs.h"
#include "settings.h"
#include "surfacelessgl.h"
#include "vireoform.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <utility>

std::string exportImageUsage() {
    return "          load FILE as File > Open would and write one picture of the view to OUT,\n"
           "          a PNG for OUT.png or a 16-bit BMP for OUT.bmp; needs no display\n"
           "  --view 3d|2d          the 3D view (default) or the 2D profile plot\n"
           "  --projection x|y      the 2D plot along X (default) or along Y\n"
           "  --field e|h           the field shown (default: the one the file opens with)\n"
           "  --scale lin|db|dbuv   the scale (default db)\n"
           "  --normalized          \"Normal./Auto\": the linear scale tops at the maximum\n"
           "  --mode pattern|grid|top|flat\n"
           "                        3D Pattern (default), 3D Grid, 2D Pattern, or Flat\n"
           "  --slice IX,IY,IZ      grid indices of the slices (default: middle of X and Y, Z 0)\n"
           "  --size WxH            picture size in pixels (default " +
           std::to_string(kDefaultExportWidth) + "x" + std::to_string(kDefaultExportHeight) +
           ", the 3D view\n"
           "                        of a default window)\n";
}

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

template <class T> bool parseInt(std::string_view s, T& v) {
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    return !s.empty() && r.ec == std::errc() && r.ptr == end;
}

template <class E>
bool choose(const std::string& value, std::initializer_list<std::pair<const char*, E>> choices,
            E& out) {
    const std::string v = lower(value);
    for (const auto& [name, e] : choices)
        if (v == name) {
            out = e;
            return true;
        }
    return false;
}

} // namespace

bool parseExportArguments(const std::vector<std::string>& args, ExportOptions& o,
                          std::string& error) {
    o = ExportOptions{};
    auto bad = [&error](const std::string& m) {
        error = "vireo --export-image: " + m + " (see vireo --help)";
        return false;
    };
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(
            args, {"--view", "--projection", "--field", "--scale", "--mode", "--slice", "--size"},
            {"--normalized"}, parsed, problem))
        return bad(problem);
    const std::vector<std::string>& positional = parsed.names;
    for (const auto& option : parsed.options) {
        const std::string& name = option.first;
        const std::string& value = option.second;
        if (name == "--normalized") {
            o.normalized = true;
            continue;
        }
        auto wrong = [&](const char* expected) {
            return bad(name + " expects " + expected + ", not \"" + value + "\"");
        };
        if (name == "--view") {
            if (!choose(value, {{"3d", ExportView::View3D}, {"2d", ExportView::View2D}}, o.view))
                return wrong("3d or 2d");
        } else if (name == "--projection") {
            if (!choose(value, {{"x", ExportProjection::X}, {"y", ExportProjection::Y}},
                        o.projection))
                return wrong("x or y");
        } else if (name == "--field") {
            ExportField f{};
            if (!choose(value, {{"e", ExportField::E}, {"h", ExportField::H}}, f))
                return wrong("e or h");
            o.field = f;
        } else if (name == "--scale") {
            if (!choose(value,
                        {{"lin", ExportScale::Lin},
                         {"db", ExportScale::Db},
                         {"dbuv", ExportScale::Dbuv}},
                        o.scale))
                return wrong("lin, db or dbuv");
        } else if (name == "--mode") {
            if (!choose(value,
                        {{"pattern", ExportMode::Pattern},
                         {"grid", ExportMode::Grid},
                         {"top", ExportMode::Top},
                         {"flat", ExportMode::Flat}},
                        o.mode))
                return wrong("pattern, grid, top or flat");
        } else if (name == "--slice") {
            std::array<int32_t, 3> ix{};
            std::string_view rest = value;
            bool ok = true;
            for (std::size_t k = 0; k < 3 && ok; ++k) {
                const std::size_t comma = k < 2 ? rest.find(',') : rest.size();
                ok = comma != std::string_view::npos && parseInt(rest.substr(0, comma), ix[k]);
                if (ok)
                    rest = k < 2 ? rest.substr(comma + 1) : std::string_view();
            }
            if (!ok)
                return wrong("three grid indices IX,IY,IZ");
            o.slice = ix;
        } else if (name == "--size") {
            const std::size_t x = lower(value).find('x');
            const std::string_view v = value;
            int w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
                !parseInt(v.substr(x + 1), h) || w < 1 || h < 1 || w > kMaxExportSide ||
                h > kMaxExportSide)
                return wrong(
                    ("WxH with sides of 1 to " + std::to_string(kMaxExportSide) + " pixels")
                        .c_str());
            o.width = w;
            o.height = h;
        }
    }
    if (positional.size() < 2)
        return bad("expected OUT and FILE");
    if (positional.size() > 2)
        return bad("unexpected argument " + positional[2]);
    o.out = positional[0];
    o.file = positional[1];
    const std::string out = lower(o.out);
    auto endsWith = [&out](std::string_view ext) {
        return out.size() >= ext.size() &&
               out.compare(out.size() - ext.size(), ext.size(), ext) == 0;
    };
    if (!endsWith(".png") && !endsWith(".bmp"))
        return bad("OUT must end in .png or .bmp, not \"" + o.out + "\"");
    namespace fs = std::filesystem;
    auto canonical = [](const std::string& p) {
        std::error_code e;
        fs::path c = fs::weakly_canonical(p, e);
        return e ? fs::path(p) : c;
    };
    std::error_code ec;
    if (canonical(o.out) == canonical(o.file) || fs::equivalent(o.out, o.file, ec))
        return bad("OUT " + o.out + " is the input file");
    return true;
}

QImage renderExportImage(const ExportOptions& o, std::string& error) {
    fieldStore() = FieldStore{};
    NoSettingsFile = true; // a default window: the user's settings are neither read nor written
    TVireoForm form;       // never shown: its GL panel gets no context
    form.QuietMessages = true;
    form.FormShow(); // the first show, with no file on the command line

    FieldStore& s = fieldStore();
    if (!form.OpenDataFile(QString::fromStdString(o.file))) {
        error = form.LastMessage.toStdString();
        if (error.empty())
            error = o.file + ": cannot open the file";
        return {};
    }

    if (o.field) {
        const bool h = *o.field == ExportField::H;
        if (!(h ? s.h.loaded : s.e.loaded)) {
            error = o.file + (h ? ": no H field in the file" : ": no E field in the file");
            return {};
        }
        form.FielRG->setItemIndex(h ? 1 : 0); // runs FielRGClick when it changes
    }
    if (o.normalized) {
        // "Normal./Auto" can be checked only on the linear scale; it stays checked after.
        form.ScaleRG->setItemIndex(0);
        if (!form.NormalCB->isChecked())
            form.NormalCB->click();
    }
    form.ScaleRG->setItemIndex(int(o.scale));

    switch (o.mode) {
    case ExportMode::Pattern:
        break;
    case ExportMode::Grid:
        form.Vp3->trigger();
        break;
    case ExportMode::Top:
        form.Vp2->trigger();
        break;
    case ExportMode::Flat:
        if (!form.FlatCB->isEnabled()) {
            error = o.file + ": --mode flat needs more than one Z level";
            return {};
        }
        if (!form.FlatCB->isChecked())
            form.FlatCB->click();
        break;
    }

    if (o.slice) {
        const GridSpec& g = s.currentGrid;
        const int32_t counts[3] = {g.nx, g.ny, g.nz};
        for (int a = 0; a < 3; ++a) {
            const int32_t i = (*o.slice)[std::size_t(a)];
            if (i < 0 || i >= counts[a]) {
                error = o.file + ": slice index " + std::to_string(i) + " is outside the grid (" +
                        "XYZ"[a] + " has " + std::to_string(counts[a]) +
                        (counts[a] == 1 ? " point, 0 .. " : " points, 0 .. ") +
                        std::to_string(counts[a] - 1) + ")";
                return {};
            }
        }
        for (int a = 0; a < 3; ++a) // SliceTBChange when the position changes
            form.sliceBar(a)->setValue((*o.slice)[std::size_t(a)]);
    }

    if (o.view == ExportView::View2D) {
        form.SliceCB->click();
        if (o.projection == ExportProjection::Y)
            form.SliceYRB->click();
        form.Img->bitmap = QImage(o.width, o.height, QImage::Format_RGB32);
        form.Img->bitmap.fill(Qt::white);
        form.Engine->Canvas = &form.Img->bitmap;
        form.RedrawView();
        return form.Img->bitmap;
    }

    form.settleView(); // no pause to wait for: the full lists of the chosen level
    SurfacelessGL gl;
    if (!gl.create(o.width, o.height, error))
        return {};
    form.Engine->SetViewport(o.width, o.height);
    form.Engine->CompileLists = false; // one frame: drawn from the arrays, no copy made
    form.Engine->BufferLists = false;
    if (!form.Engine->AttachCurrentContext()) {
        error = "offscreen OpenGL: " + form.Engine->GLFailure.toStdString();
        return {};
    }
    form.RedrawView();
    QImage picture = gl.readPixels();
    form.Engine->DetachContext();
    return picture;
}

int runExportImage(const std::vector<std::string>& args) {
    auto fail = [](std::string m) {
        std::replace(m.begin(), m.end(), '\n', ' ');
        std::cerr << m << '\n';
        return 1;
    };
    ExportOptions o;
    std::string error;
    if (!parseExportArguments(args, o, error))
        return fail(error);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes (no runtime folder, no GL widgets on this platform) are not for the user of a
    // batch command; only failures reach stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::cerr << text.toLocal8Bit().constData() << '\n';
    });
    int argc = 1;
    char name[] = "vireo";
    char* argv[] = {name, nullptr};
    VireoApplication app(argc, argv);
    app.quiet = true;
    QImage picture;
    try {
        picture = renderExportImage(o, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (picture.isNull())
        return fail(error.empty() ? o.file + ": no picture" : error);
    if (!writeImageFile(picture, QString::fromStdString(o.out), error))
        return fail(error);
    return 0;
}
