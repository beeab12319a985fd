#pragma once
// vireo --export-vtk OUT.vti FILE [FILE_H] [--cut z:IZ] [exposure options]: the field as VTK XML
// ImageData for ParaView and VisIt.

#include <string>
#include <vector>

std::string exportVtkHelp();
int runExportVtk(const std::vector<std::string>& args);

// "z:IZ" (a Z level from 0); false when the text is not one.
bool parseVtkCut(const std::string& text, int& level);
