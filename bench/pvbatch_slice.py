"""ParaView's side of bench/paraview_bench.py: what `vireo --export-image OUT FILE --slice
IX,IY,IZ` does, done by pvbatch on the .vti that `vireo --export-vtk` writes of FILE. It opens
the file (the E magnitudes only), cuts the plane at the Z index, turns the magnitudes into dB
below the field's largest, lifts the plane by them into a surface, colours it on a rainbow
scale of -40 to 0 dB with a colour bar and a ruled box, and writes a PNG of the same size.

    pvbatch bench/pvbatch_slice.py FIELD.vti OUT.png IZ WIDTH HEIGHT
"""
import sys

from paraview.simple import (ColorBy, CreateView, GetColorTransferFunction, SaveScreenshot,
                             Show, Slice, Calculator, WarpByScalar, XMLImageDataReader)

vti, png = sys.argv[1], sys.argv[2]
iz, width, height = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])

field = XMLImageDataReader(FileName=[vti])
field.PointArrayStatus = ['E_magnitude']
field.UpdatePipeline()
info = field.GetDataInformation()
x0, x1, y0, y1, z0, z1 = info.GetBounds()
nz = info.GetExtent()[5] - info.GetExtent()[4] + 1
top = field.PointData['E_magnitude'].GetRange()[1]

cut = Slice(Input=field)
cut.SliceType = 'Plane'
cut.SliceType.Origin = [0.5 * (x0 + x1), 0.5 * (y0 + y1), z0 + (z1 - z0) * iz / max(nz - 1, 1)]
cut.SliceType.Normal = [0, 0, 1]
db = Calculator(Input=cut)
db.ResultArrayName = 'dB'
db.Function = '20*log10(max(E_magnitude,1e-300)/%r)' % top
lift = WarpByScalar(Input=db)
lift.Scalars = ['POINTS', 'dB']
lift.ScaleFactor = 0.025 * (x1 - x0)

view = CreateView('RenderView')
view.ViewSize = [width, height]
view.OrientationAxesVisibility = 0
view.AxesGrid.Visibility = 1
shown = Show(lift, view)
ColorBy(shown, ('POINTS', 'dB'))
scale = GetColorTransferFunction('dB')
scale.ApplyPreset('Rainbow Uniform', True)
scale.RescaleTransferFunction(-40.0, 0.0)
shown.SetScalarBarVisibility(view, True)
view.CameraPosition = [4 * x1, 4 * y0, 3 * z1]
view.CameraFocalPoint = [0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.5 * (z0 + z1)]
view.CameraViewUp = [0, 0, 1]
view.ResetCamera()
SaveScreenshot(png, view, ImageResolution=[width, height])
