// Program entry: the viewer, or one of the headless command-line modes. The window and the
// modes that draw come from the viewer module (drawingmodes.h), so the others start without
// loading Qt's widgets or OpenGL.
#include "commands.h"
#include "drawingmodes.h"
#include "modeargs.h"

int main(int argc, char** argv) {
    holdStandardStreams();
    std::vector<std::string> files;
    if (auto code = runHeadlessCommand(argc, argv, files))
        return *code;
    if (const std::string problem = displayProblem(); !problem.empty())
        return failWith(problem);
    return runViewerWindow(argv[0], files);
}
