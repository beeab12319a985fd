#pragma once
// vireo --export-vtk OUT.vti FILE [FILE_H] [--cut z|y|x [--slice IX,IY,IZ]] [exposure options]:
// the field as VTK XML ImageData for ParaView and VisIt.

#include <string>
#include <vector>

std::string exportVtkHelp();
int runExportVtk(const std::vector<std::string>& args);
