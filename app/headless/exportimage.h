#pragma once
// vireo --export-image OUT FILE [options]: one picture of the 3D view or of the 2D plot,
// drawn without a display or a window.
//
// The picture comes from a main window that is never shown: FILE is opened as File > Open
// does and the options are applied through the window's own controls and handlers, in the
// order a user would click them (field; "Normal./Auto", which needs the linear scale; scale;
// view mode; slices; 2D and its projection), so the engine fields, slice defaults and scale
// ends are the window's. Only the last step differs: the 3D frame is drawn by the same engine
// into a surfaceless EGL context (the window's GL panel is never shown, so it never has a
// context), and the 2D plot into a bitmap of the requested size.

#include "exposurecmd.h"
#include "plane.h"
#include "polarisation.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Size of the 3D panel (VRGLPan) in a main window of the default size, above the status bar.
inline constexpr int kDefaultExportWidth = 553;
inline constexpr int kDefaultExportHeight = 380;
// Largest side of an exported picture.
inline constexpr int kMaxExportSide = 8192;

enum class ExportView { View3D, View2D };
enum class ExportProjection { X, Y };
enum class ExportField { E, H };
enum class ExportScale { Lin = 0, Db = 1, Dbuv = 2, Exposure = 3 }; // Scale group, Exposure...
enum class ExportMode { Pattern, Grid, Top, Flat };

struct ExportOptions {
    std::string out, file;
    ExportView view = ExportView::View3D;
    ExportProjection projection = ExportProjection::X; // of the 2D plot
    std::optional<ExportField> field;                  // none: the set the load shows
    ExportScale scale = ExportScale::Db;               // the window starts in dB
    bool normalized = false;
    ExportMode mode = ExportMode::Pattern;
    std::optional<std::array<int32_t, 3>> slice; // none: the defaults after a load
    CutAxis cut = CutAxis::Z;                    // View > Cut
    int width = kDefaultExportWidth, height = kDefaultExportHeight;
    // --scale exposure: --standard, --people, --frequency (none: the report's), and --field eh
    // for both sets (e or h: that set alone).
    std::optional<ExposureChoice> exposure;
    std::optional<FieldComponent> component; // none: the magnitude
    std::optional<double> phase;             // of the instantaneous field, degrees
    std::string compare; // --compare B: the difference from B's field; empty: none
    std::string antenna; // --antenna DECK|MODEL: its wires drawn; empty: none
    // --boundary: the surface where the exposure quotient reaches 100 % (with --scale exposure)
    bool boundary = false;
};

// Parses the arguments that follow --export-image. False with a one-line message.
bool parseExportArguments(const std::vector<std::string>& args, ExportOptions& options,
                          std::string& error);

// The same for `vireo --export-frames DIR FILE --frames N [options]`: `o.out` is DIR, `frames`
// the number of pictures over one cycle of the instantaneous field (--component, when given,
// must be inst; --phase is the phase of the first picture).
bool parseExportFramesArguments(const std::vector<std::string>& args, ExportOptions& options,
                                int& frames, std::string& error);
// Largest number of pictures of --export-frames.
inline constexpr int kMaxExportFrames = 3600;

// Draws the picture; needs a QApplication (any platform, offscreen included). A null image
// with a one-line message when the file does not load or an option does not fit the file.
QImage renderExportImage(const ExportOptions& options, std::string& error);
// Draws one picture for each phase of `phases` (degrees) of the instantaneous field, through
// one window, and hands each to `sink` with its index; false with a one-line message when
// the file does not load, an option does not fit or `sink` fails (it sets the message).
bool renderExportImages(const ExportOptions& options, const std::vector<double>& phases,
                        const std::function<bool(std::size_t, const QImage&, std::string&)>& sink,
                        std::string& error);

// The whole command: parse, a QApplication on the offscreen platform unless a platform was
// chosen, draw, write. Returns the exit status; messages go to stderr.
int runExportImage(const std::vector<std::string>& args);

// The --help lines of the command.
std::string exportImageUsage();
