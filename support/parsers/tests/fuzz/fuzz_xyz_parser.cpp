/*
 * Round-trips each input, then walks activities and records and renders the collected points as
 * DXF.
 */
#include <qbparsers/xyz_parser.h>

#include "label_value_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CQBXyzParser p;
  fuzz::LabelValue(p, data, size);
  fuzz::Activities(p);
  fuzz::Records(p);
  p.CollectPoints();
  const std::string dxf = fuzz::Folder() + "/out.dxf";
  // The input size varies the flags: 6 gives 0, true, false.
  fuzz::Check(p.RenderDxf(dxf.c_str(), 1.0, 1.5, size % 2, size % 3 == 0, size % 5 == 0, "L") != 0, "dxf");
  return 0;
}
