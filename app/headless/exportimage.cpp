/*
 * Turns the arguments of the two export commands into an ExportOptions and draws pictures from a
 * main window that is never shown. One parser serves both commands and settles what can be judged
 * without the file; checks that need the grid or the loaded fields wait for renderExportImages.
 * That function opens the file, applies the options through the window's controls in a fixed
 * order, then draws in 2D into a bitmap or in 3D through an offscreen GL context, and passes each
 * picture to a callback. The single-picture command keeps the one picture and writes it after the
 * window is gone.
 */
#include "exportimage.h"

#include "antennafeature.h"
#include "application.h"
#include "boundaryfeature.h"
#include "comparefeature.h"
#include "componentsfeature.h"
#include "cutfeature.h"
#include "exposurefeature.h"
#include "fieldstore.h"
#include "frameworkers.h"
#include "headlessapp.h"
#include "imagefile.h"
#include "loadfile.h"
#include "localname.h"
#include "modeargs.h"
#include "settings.h"
#include "surfacelessgl.h"
#include "vireoform.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>
#include <utility>

std::string exportImageUsage() {
    return "          load FILE as File > Open would and write one picture of the view to OUT,\n"
           "          a PNG for OUT.png or a 16-bit BMP for OUT.bmp; needs no display\n"
           "  --view 3d|2d          the 3D view (default) or the 2D profile plot\n"
           "  --projection x|y      the 2D plot along X (default) or along Y\n"
           "  --field e|h           the field shown (default: the one the file opens with)\n"
           "  --scale lin|db|dbuv|exposure\n"
           "                        the scale (default db); exposure: percent of the reference\n"
           "                        level with --standard, --people, --frequency as for\n"
           "                        --exposure, and --field eh for both fields\n"
           "  --normalized          \"Normal./Auto\": the linear scale tops at the maximum\n"
           "  --mode pattern|grid|top|flat\n"
           "                        3D Pattern (default), 3D Grid, 2D Pattern, or Flat\n"
           "  --slice IX,IY,IZ      grid indices of the slices (default: middle of X and Y, Z 0)\n"
           "  --cut z|y|x           the plane shown: the level IZ (default), the X-Z plane\n"
           "                        through IY or the Y-Z plane through IX (View > Cut)\n"
           "  --size WxH            picture size in pixels (default " +
           std::to_string(kDefaultExportWidth) + "x" + std::to_string(kDefaultExportHeight) +
           ", the 3D view\n"
           "                        of a default window)\n"
           "  --component mag|x|y|z|inst\n"
           "                        the value shown: the magnitude (default), the amplitude of\n"
           "                        one component, or the instantaneous field\n"
           "  --phase DEG           the phase of the cycle of --component inst (default 0)\n"
           "  --compare B           the difference from the same field of B (same grid), as\n"
           "                        File > Compare with... shows it (dB, or linear with --scale "
           "lin)\n"
           "  --antenna DECK|MODEL  the wires of a NEC-2 deck or a .wzk model drawn in the view\n"
           "  --boundary            with --scale exposure: the surface where the quotient\n"
           "                        reaches 100 % drawn in the 3D view (a 3-D grid)\n"
           "  --body Z0,HEIGHT      with --scale exposure: the whole-body average over a person\n"
           "                        standing at Z0, HEIGHT tall, on every level, and its\n"
           "                        boundary with --boundary\n";
}

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

template <class T> bool parseInt(std::string_view s, T& v) {
    // The whole text must be the number: "12px", an empty string, a leading "+" and a value too
    // large for T all give false. `v` may already hold the 12 of "12px" by then, so callers use it
    // only after true.
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    return !s.empty() && r.ec == std::errc() && r.ptr == end;
}

template <class E>
bool choose(const std::string& value, std::initializer_list<std::pair<const char*, E>> choices,
            E& out) {
    // Upper and lower case are equal here, provided the names in `choices` are lower case. `out`
    // keeps its old value when nothing matches.
    const std::string v = lower(value);
    for (const auto& [name, e] : choices)
        if (v == name) {
            out = e;
            return true;
        }
    return false;
}

} // namespace

namespace {

// The options of --export-image, and with `frames` those of --export-frames.
bool parseOptions(const std::vector<std::string>& args, ExportOptions& o, int* frames,
                  std::string& error) {
    // Starts from the defaults, so nothing of an earlier parse into the same object remains.
    o = ExportOptions{};
    const std::string mode = frames ? "vireo --export-frames: " : "vireo --export-image: ";
    // Returns false so that a caller can set the message and leave in one statement; `wrong` below
    // does the same for a bad value.
    auto bad = [&error, &mode](const std::string& m) {
        error = mode + m + " (see vireo --help)";
        return false;
    };
    ModeArguments parsed;
    std::string problem;
    // --frames is in the list for both commands; the loop refuses it when `frames` is null, with
    // the same wording as a message of this parser.
    if (!splitModeArguments(args, {"--view",   "--projection", "--field",     "--scale",
                                   "--mode",   "--slice",      "--size",      "--standard",
                                   "--people", "--frequency",  "--component", "--phase",
                                   "--frames", "--compare",    "--antenna",   "--cut",
                                   "--power",  "--duty",       "--amplitude", "--body"},
                            {"--normalized", "--far-field", "--boundary"}, parsed, problem))
        return bad(problem);
    const std::vector<std::string>& positional = parsed.names;
    std::vector<std::pair<std::string, std::string>> exposureOptions;
    bool bothFields = false;
    std::optional<int> frameCount;
    for (const auto& option : parsed.options) {
        const std::string& name = option.first;
        const std::string& value = option.second;
        if (name == "--frames" && !frames)
            return bad("unknown option --frames");
        if (name == "--boundary") {
            o.boundary = true;
            continue;
        }
        if (name == "--normalized") {
            o.normalized = true;
            continue;
        }
        auto wrong = [&](const char* expected) {
            return bad(name + " expects " + expected + ", not \"" + value + "\"");
        };
        if (name == "--compare" || name == "--antenna") {
            if (value.empty())
                return bad(name + " expects a file name");
            (name == "--compare" ? o.compare : o.antenna) = value;
        } else if (name == "--view") {
            if (!choose(value, {{"3d", ExportView::View3D}, {"2d", ExportView::View2D}}, o.view))
                return wrong("3d or 2d");
        } else if (name == "--projection") {
            if (!choose(value, {{"x", ExportProjection::X}, {"y", ExportProjection::Y}},
                        o.projection))
                return wrong("x or y");
        } else if (name == "--field") {
            ExportField f{};
            // ExportField has no value for both sets, so this is only noted here. Whether it is
            // allowed depends on --scale, which may come later in the arguments.
            if (value == "eh") {
                bothFields = true;
                continue;
            }
            if (!choose(value, {{"e", ExportField::E}, {"h", ExportField::H}}, f))
                return wrong("e or h");
            o.field = f;
        } else if (name == "--standard" || name == "--people" || name == "--frequency" ||
                   name == "--power" || name == "--duty" || name == "--amplitude" ||
                   name == "--far-field" || name == "--body") {
            // Kept for after the loop, because --scale exposure may follow the options that depend
            // on it.
            exposureOptions.push_back(option);
        } else if (name == "--scale") {
            if (!choose(value,
                        {{"lin", ExportScale::Lin},
                         {"db", ExportScale::Db},
                         {"dbuv", ExportScale::Dbuv},
                         {"exposure", ExportScale::Exposure}},
                        o.scale))
                return wrong("lin, db, dbuv or exposure");
        } else if (name == "--mode") {
            if (!choose(value,
                        {{"pattern", ExportMode::Pattern},
                         {"grid", ExportMode::Grid},
                         {"top", ExportMode::Top},
                         {"flat", ExportMode::Flat}},
                        o.mode))
                return wrong("pattern, grid, top or flat");
        } else if (name == "--cut") {
            const std::optional<CutAxis> cut = cutFromWord(lower(value));
            if (!cut)
                return wrong("z, y or x");
            o.cut = *cut;
        } else if (name == "--slice") {
            std::array<int32_t, 3> ix{};
            std::string_view rest = value;
            bool ok = true;
            for (std::size_t k = 0; k < 3 && ok; ++k) {
                // The third number takes all that is left, so "1,2,3,4" fails on "3,4" and "1,2"
                // fails for want of a second comma. For "10,20,0" the rest shrinks to "20,0" and
                // then to "0".
                const std::size_t comma = k < 2 ? rest.find(',') : rest.size();
                ok = comma != std::string_view::npos && parseInt(rest.substr(0, comma), ix[k]);
                if (ok)
                    rest = k < 2 ? rest.substr(comma + 1) : std::string_view();
            }
            if (!ok)
                return wrong("three grid indices IX,IY,IZ");
            // Whether the indices lie inside the grid can be told only once the file is loaded, so
            // renderExportImages checks them.
            o.slice = ix;
        } else if (name == "--size") {
            // Lower case lets "800X600" pass, and the position also holds in `value` because
            // lower() keeps the length. For "800x600" it is 3, which gives 800 and 600; "800x"
            // fails on its empty second half.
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
        } else if (name == "--component") {
            const auto c = componentFromName(value);
            if (!c)
                return wrong("mag, x, y, z or inst");
            o.component = c;
        } else if (name == "--phase") {
            double deg = 0;
            const char* end = value.data() + value.size();
            const auto r = std::from_chars(value.data(), end, deg);
            // from_chars also reads "inf" and "nan" as numbers, hence the test for a finite value.
            if (value.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(deg))
                return wrong("a phase in degrees");
            if (!phaseAccepted(deg))
                return bad("--phase " + value +
                           " is too large to reduce to one cycle exactly: give a phase from "
                           "-1000000 to 1000000 degrees");
            o.phase = deg;
        } else if (name == "--frames") {
            int n = 0;
            if (!parseInt(value, n) || n < 1 || n > kMaxExportFrames)
                return wrong(
                    ("a number of pictures from 1 to " + std::to_string(kMaxExportFrames)).c_str());
            frameCount = n;
        }
    }
    // The rules between options are checked from here on, when all of them have been read, so
    // their order on the command line does not matter.
    if (o.scale == ExportScale::Exposure) {
        ExposureChoice c;
        if (!readExposureOptions(exposureOptions, c, problem))
            return bad(problem);
        // With no --field the choice stays empty, and renderExportImages fills it from the sets
        // that the file turns out to hold.
        c.fields = bothFields                   ? ExposureFields::EH
                   : !o.field                   ? std::optional<ExposureFields>()
                   : *o.field == ExportField::H ? ExposureFields::H
                                                : ExposureFields::E;
        o.exposure = c;
    } else if (!exposureOptions.empty() || bothFields) {
        // Without --scale exposure these options would have no effect on the picture, so the first
        // one given is named in an error.
        return bad((bothFields ? std::string("--field eh") : exposureOptions.front().first) +
                   " needs --scale exposure");
    }
    if (o.boundary && !o.exposure)
        return bad("--boundary needs --scale exposure (it draws where the quotient reaches 100 %)");
    if (o.exposure && (o.component || frames))
        return bad("--scale exposure shows the magnitude: it takes no --component or --frames");
    if (frames) {
        // Frames differ only by phase, which a magnitude or an amplitude does not show. Leaving
        // --component out is accepted and means inst.
        if (o.component && *o.component != FieldComponent::Instantaneous)
            return bad("the frames show the instantaneous field: --component must be inst");
        o.component = FieldComponent::Instantaneous;
        // Everything missing at once: DIR, FILE, --frames N.
        std::vector<std::string> missing;
        if (positional.empty())
            missing.emplace_back("DIR");
        if (positional.size() < 2)
            missing.emplace_back("FILE");
        if (!frameCount)
            missing.emplace_back("--frames N");
        if (!missing.empty()) {
            std::string list;
            // Joins the names as a sentence would: "DIR, FILE and --frames N" for three, "FILE and
            // --frames N" for two.
            for (std::size_t i = 0; i < missing.size(); ++i)
                list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
            return bad("needs DIR FILE --frames N: " + list +
                       (missing.size() == 1 ? " is missing" : " are missing"));
        }
        *frames = *frameCount;
    } else if (o.phase && o.component != FieldComponent::Instantaneous) {
        // An empty `component` also differs from Instantaneous, so --phase alone is refused as
        // well.
        return bad("--phase needs --component inst");
    }
    if (positional.size() < 2)
        return bad(frames ? "expected DIR and FILE" : "expected OUT and FILE");
    if (positional.size() > 2)
        return bad("unexpected argument " + positional[2]);
    o.out = positional[0];
    o.file = positional[1];
    namespace fs = std::filesystem;
    std::error_code ec;
    if (frames) {
        // A folder that does not exist yet is accepted; it is made when the first picture is
        // ready.
        if (fs::exists(o.out, ec) && !fs::is_directory(o.out, ec))
            return bad("DIR " + o.out + " is not a folder");
        return true;
    }
    // The ending is compared in lower case, so OUT.PNG is accepted; the path itself is used as
    // given.
    const std::string out = lower(o.out);
    auto endsWith = [&out](std::string_view ext) {
        return out.size() >= ext.size() &&
               out.compare(out.size() - ext.size(), ext.size(), ext) == 0;
    };
    if (!endsWith(".png") && !endsWith(".bmp"))
        return bad("OUT must end in .png or .bmp, not \"" + o.out + "\"");
    // weakly_canonical also works for an OUT that does not exist yet: it resolves the part that
    // exists and tidies the rest. On an error the path is compared as it was typed.
    auto canonical = [](const std::string& p) {
        std::error_code e;
        fs::path c = fs::weakly_canonical(p, e);
        return e ? fs::path(p) : c;
    };
    // The paths catch two spellings of one file, and equivalent() also catches two hard links to
    // it. When OUT does not exist, equivalent() gives false and does not throw, since it is given
    // `ec`.
    if (canonical(o.out) == canonical(o.file) || fs::equivalent(o.out, o.file, ec))
        return bad("OUT " + o.out + " is the input file");
    return true;
}

} // namespace

bool parseExportArguments(const std::vector<std::string>& args, ExportOptions& o,
                          std::string& error) {
    return parseOptions(args, o, nullptr, error);
}

bool parseExportFramesArguments(const std::vector<std::string>& args, ExportOptions& o, int& frames,
                                std::string& error) {
    return parseOptions(args, o, &frames, error);
}

QImage renderExportImage(const ExportOptions& o, std::string& error) {
    QImage picture;
    // The empty phase list asks for a single picture at the phase in `o`. If drawing fails before
    // the callback runs, the picture stays null, which is how the caller sees the failure.
    renderExportImages(
        o, {},
        [&picture](std::size_t, const QImage& image, std::string&) {
            // QImage shares its pixels by reference count, so this copy stays valid when the
            // window and its bitmap are destroyed at the end of renderExportImages.
            picture = image;
            return true;
        },
        error);
    return picture;
}

bool renderExportImages(const ExportOptions& o, const std::vector<double>& phases,
                        const std::function<bool(std::size_t, const QImage&, std::string&)>& sink,
                        std::string& error) {
    // One picture in 3D: its GL context is made on a thread of its own while the window is built
    // and the file read, which take about as long as loading the driver and its shader compiler.
    // (Frames drawn by forked workers make their contexts after the fork.)
    const bool earlyGL = o.view == ExportView::View3D && phases.size() <= 1;
    SurfacelessGL gl;
    bool glMade = false;
    std::string glProblem;
    // Must stay declared after the three variables its thread writes to. Locals are destroyed in
    // reverse order, so on an early return the jthread joins before those variables go.
    std::jthread glStart;
    if (earlyGL)
        glStart = std::jthread(
            [&] { glMade = gl.create(o.width, o.height, glProblem) && gl.release(glProblem); });

    // The store is shared with the window through fieldStore(), so it is emptied before the window
    // is built and no earlier file shows through.
    fieldStore() = FieldStore{};
    NoSettingsFile = true; // a default window: the user's settings are neither read nor written
    TVireoForm form;       // never shown: its GL panel gets no context
    form.QuietMessages = true;
    form.FormShow(); // the first show, with no file on the command line
    ComponentsFeature* comps = form.feature<ComponentsFeature>();

    FieldStore& s = fieldStore();
    if (std::string refusal = modelRefusal(o.file); !refusal.empty()) {
        error = std::move(refusal); // a model would open the calculation setup
        return {};
    }
    if (!form.OpenDataFile(nameFromBytes(o.file))) {
        // QuietMessages is on, so the reason for the failure is read from LastMessage; a general
        // text stands in when it is empty.
        error = nameBytes(form.LastMessage);
        if (error.empty())
            error = o.file + ": cannot open the file";
        return false;
    }

    if (o.field) {
        const bool h = *o.field == ExportField::H;
        // Checked before the radio group is touched, so a set that the file lacks gives an error
        // instead of a picture of the other one.
        if (!(h ? s.h.loaded : s.e.loaded)) {
            error = o.file + (h ? ": no H field in the file" : ": no E field in the file");
            return false;
        }
        form.FielRG->setItemIndex(h ? 1 : 0); // runs FielRGClick when it changes
    }
    if (o.component) {
        // This array and `names` below are indexed by the value of FieldComponent, so both must
        // keep the order of that enum.
        QAction* items[] = {comps->CompMag1, comps->CompX1, comps->CompY1, comps->CompZ1,
                            comps->CompInst1};
        QAction* item = items[int(*o.component)];
        // Triggering a disabled action does nothing, and the picture would show the magnitude
        // without a word.
        if (!item->isEnabled()) {
            const char* names[] = {"mag", "x", "y", "z", "inst"};
            error = o.file + ": the file gives the magnitude alone (its component fields are all " +
                    "zero): no --component " + names[int(*o.component)];
            return false;
        }
        item->trigger();
    }
    // A list of phases takes precedence over --phase; the frames command has already added --phase
    // to each entry.
    const double firstPhase = phases.empty() ? o.phase.value_or(0.0) : phases.front();
    comps->setPhase(firstPhase);
    if (!o.compare.empty() &&
        !form.feature<CompareFeature>()->compareWith(QString::fromStdString(o.compare))) {
        error = form.LastMessage.toStdString();
        // An empty initialiser is false for this bool function, the same as the plain returns.
        return {};
    }
    if (!o.antenna.empty() &&
        !form.feature<AntennaFeature>()->showAntennaFile(QString::fromStdString(o.antenna))) {
        error = form.LastMessage.toStdString();
        return {};
    }
    if (o.normalized) {
        // "Normal./Auto" can be checked only on the linear scale; it stays checked after.
        form.ScaleRG->setItemIndex(0);
        if (!form.NormalCB->isChecked())
            form.NormalCB->click();
    }
    if (o.exposure) {
        const ExposureChoice& c = *o.exposure;
        ExposureSetup x;
        x.standard = int(c.standard);
        x.people = int(c.people);
        // The fields asked for win; otherwise both sets are used when both are loaded, or the one
        // that is there. A file with H alone gives H.
        x.fields = c.fields                   ? int(*c.fields)
                   : s.e.loaded && s.h.loaded ? int(ExposureFields::EH)
                   : s.h.loaded               ? int(ExposureFields::H)
                                              : int(ExposureFields::E);
        // The frequency is taken from --frequency, then from the loaded set, then from the
        // window's ShownFieldMHz. Zero or less in the set counts as not stated, and it is an error
        // when none of the three gives a value.
        const double carried = s.currentSet().meta.frequencyMHz;
        const std::optional<double> own =
            carried > 0 ? std::optional<double>(carried) : form.ShownFieldMHz;
        if (!c.mhz && !own) {
            error = "no frequency: give --frequency MHZ (the file does not state its own)";
            return {};
        }
        x.mhz = c.mhz ? *c.mhz : *own;
        // ExposureSetup has plain numbers where the choice has optionals: no power becomes 0, and
        // the amplitude becomes 0 when not given, 1 for Peak and 2 for the other convention.
        x.powerW = c.source.powerW ? *c.source.powerW : 0;
        x.duty = c.source.duty;
        x.amplitude = !c.source.amplitude                                ? 0
                      : *c.source.amplitude == AmplitudeConvention::Peak ? 1
                                                                         : 2;
        x.farField = c.farField;
        if (c.body) {
            x.body = true;
            x.bodyZ0 = c.body->first;
            x.bodyHeight = c.body->second;
        }
        if (!form.feature<ExposureFeature>()->setExposure(x)) {
            error = o.file + ": " + form.LastMessage.toStdString();
            return {};
        }
        // Comes after setExposure has succeeded, as the boundary is drawn from the quotient that
        // it sets up.
        if (o.boundary && !form.feature<BoundaryFeature>()->showBoundary(BoundarySetup{})) {
            error = o.file + ": " + form.LastMessage.toStdString();
            return {};
        }
    } else {
        // The values of ExportScale double as item numbers of the scale group: 0 linear, 1 dB, 2
        // dBuV. Exposure never gets here from the parser, which sets `exposure` with that scale.
        // This also means that --normalized with the default scale ends in dB, with the box still
        // checked.
        form.ScaleRG->setItemIndex(int(o.scale));
    }

    switch (o.mode) {
    case ExportMode::Pattern:
        // The window starts in this mode, so there is nothing to trigger.
        break;
    case ExportMode::Grid:
        form.Vp3->trigger();
        break;
    case ExportMode::Top:
        form.Vp2->trigger();
        break;
    case ExportMode::Flat:
        // A disabled box ignores click(), so without this test the picture would come out in
        // another mode with no message.
        if (!form.FlatCB->isEnabled()) {
            error = o.file + ": --mode flat needs more than one Z level";
            return false;
        }
        if (!form.FlatCB->isChecked())
            form.FlatCB->click();
        break;
    }

    if (o.slice) {
        const GridSpec& g = s.currentGrid;
        const int32_t counts[3] = {g.nx, g.ny, g.nz};
        // All three indices are checked before a bar is moved. With a single Z level, index 1 is
        // refused as "Z has 1 point, 0 .. 0".
        for (int a = 0; a < 3; ++a) {
            const int32_t i = (*o.slice)[std::size_t(a)];
            if (i < 0 || i >= counts[a]) {
                error = o.file + ": slice index " + std::to_string(i) + " is outside the grid (" +
                        "XYZ"[a] + " has " + std::to_string(counts[a]) +
                        (counts[a] == 1 ? " point, 0 .. " : " points, 0 .. ") +
                        std::to_string(counts[a] - 1) + ")";
                return false;
            }
        }
        for (int a = 0; a < 3; ++a) // SliceTBChange when the position changes
            form.sliceBar(a)->setValue((*o.slice)[std::size_t(a)]);
    }
    // Follows the slices, so the vertical plane passes through the IY or IX just set.
    if (o.cut != CutAxis::Z) {
        // View > Cut: the plane through the slice of the cut's own axis.
        if (!verticalCutPossible(s.currentGrid)) {
            error = o.file + ": --cut " + cutWord(o.cut) + " needs more than one Z level";
            return false;
        }
        // The items are in the order Z, Y, X.
        form.feature<CutFeature>()->CutItems[o.cut == CutAxis::Y ? 1 : 2]->trigger();
    }

    // Each phase as if the phase bar were moved to it, with the still picture drawn at once.
    auto atPhase = [&form, &phases, comps](std::size_t k) {
        // With an empty list this does nothing, and the phase set before the options stays in
        // force.
        if (k < phases.size()) {
            comps->setPhase(phases[k]);
            form.settleView();
        }
    };
    // An empty list still means one picture.
    const std::size_t count = std::max<std::size_t>(phases.size(), 1);
    if (o.view == ExportView::View2D) {
        // The plot along X is what the 2D view starts with, so only Y needs a click.
        form.SliceCB->click();
        if (o.projection == ExportProjection::Y)
            form.SliceYRB->click();
        // The bitmap gets its size before the engine is pointed at it. It belongs to the form and
        // is reused for each phase, so a callback that keeps a picture relies on QImage's copy on
        // write.
        form.Img->bitmap = QImage(o.width, o.height, QImage::Format_RGB32);
        form.Engine->Canvas = &form.Img->bitmap;
        for (std::size_t k = 0; k < count; ++k) {
            atPhase(k);
            // The bitmap still holds the previous plot, and a new QImage has undefined pixels, so
            // it is cleared for each picture.
            form.Img->bitmap.fill(Qt::white);
            form.RedrawView();
            if (!sink(k, form.Img->bitmap, error))
                return false;
        }
        return true;
    }

    form.settleView(); // no pause to wait for: the full lists of the chosen level
    FrameWork work;
    work.count = count;
    work.width = o.width;
    work.height = o.height;
    // Prepares GL for whoever draws: this process calls it below for the serial loop, and
    // drawFramesInWorkers gets it as part of `work`.
    work.start = [&](std::string& problem) {
        if (earlyGL) {
            // The join comes first because the other thread writes glMade and glProblem; reading
            // them earlier would be a data race. The context is then made current on this thread.
            glStart.join();
            if (!glMade || !gl.makeCurrent(glProblem)) {
                problem = glProblem;
                return false;
            }
        } else if (!gl.create(o.width, o.height, problem)) {
            return false;
        }
        // The size and the two list settings are in place before the engine attaches to the
        // context.
        form.Engine->SetViewport(o.width, o.height);
        form.Engine->CompileLists = false; // a few frames: drawn from the arrays, no copy made
        form.Engine->BufferLists = false;
        if (!form.Engine->AttachCurrentContext()) {
            problem = "offscreen OpenGL: " + form.Engine->GLFailure.toStdString();
            return false;
        }
        return true;
    };
    // Gives raw RGBA in a buffer from the caller, while the serial loop below passes a QImage
    // straight to the callback.
    work.draw = [&](std::size_t k, unsigned char* rgba, std::string&) {
        atPhase(k);
        form.RedrawView();
        return gl.readRgba(rgba);
    };
    work.sink = sink;
    // Workers are forks: only where this process holds no connection to a display that a
    // fork could share.
    if (count > 1 && QGuiApplication::platformName() == QLatin1String("offscreen"))
        if (const unsigned workers = frameWorkersFor(work); workers > 1)
            return drawFramesInWorkers(work, workers, error);
    if (!work.start(error))
        return false;
    bool ok = true;
    // The first failure of the callback ends the loop through `ok` instead of a return, so the
    // engine is still detached from the context below.
    for (std::size_t k = 0; k < count && ok; ++k) {
        atPhase(k);
        form.RedrawView();
        ok = sink(k, gl.readPixels(), error);
    }
    form.Engine->DetachContext();
    return ok;
}

int runExportImage(const std::vector<std::string>& args) {
    auto fail = [](std::string m) {
        // Messages from the window may span several lines; scripts that read stderr get one line
        // for each failure.
        std::replace(m.begin(), m.end(), '\n', ' ');
        std::cerr << m << '\n';
        return 1;
    };
    ExportOptions o;
    std::string error;
    if (!parseExportArguments(args, o, error))
        return fail(error);
    // Made before the window, which needs an application, and kept until refusal() has been asked.
    const HeadlessApplication app;
    QImage picture;
    try {
        picture = renderExportImage(o, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Asked before the picture is looked at, so a refusal is reported even when a picture or
    // another error exists.
    if (const std::string refused = app.refusal("vireo --export-image: ", o.file); !refused.empty())
        return fail(refused);
    // Covers a failed option, a failed load and an exception alike, as each leaves the picture
    // null; the general text is for a failure that set no message.
    if (picture.isNull())
        return fail(error.empty() ? o.file + ": no picture" : error);
    if (!writeImageFile(picture, nameFromBytes(o.out), error))
        return fail(error);
    return 0;
}
