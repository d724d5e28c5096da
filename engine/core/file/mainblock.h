// The main block of a project (module block 0/5): settings, tables and the file-header
// mirror of the project. Each area keeps its fields in its own group below.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/runtime/engine.h"
#include "core/records/attrib.h"
#include "core/records/dtype.h"
#include "core/records/image.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/file/project_file.h"
#include "core/file/sysvars.h"
#include "core/records/nka.h"
#include "core/records/ptlabel.h"
#include "core/records/reports.h"
#include "core/file/reffile.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/records/table.h"
#include "core/records/style.h"
#include "core/records/ucs.h"
#include "core/records/var.h"
#include "core/records/fonts.h"
#include "core/records/text_settings.h"
#include "core/records/views.h"

// Host data kept with a project (V5ExternalDllSetHandle) or read from its file.
struct ExternalData {
  int32_t key = 0;
  // Bytes the engine allocated when it read the data from the project file (it frees them);
  // 0 for data handed in by the host, which the engine never frees.
  int32_t size = 0;
  void *data = nullptr;
  std::unique_ptr<unsigned char[]> owned;
};

struct ProjectMainBlock {
  // ---- File header mirror and project identity
  char projectPath[corvex::kPathLen] = {}; // empty for a project never saved
  int32_t dbaseVersion = 0; // version of the file last read (0 for none)
  ProjectFileHeader fileHeader; // header fields of the file last read or written
  int16_t appVersionMajor = 0;
  int16_t appVersionMinor = 0;

  // ---- Unit, number-format and drawing-aid settings (core/runtime/settings.h)
  ProjectSettings settings;

  // ---- Settings groups of the other subsystems, carried by the settings chunks
  // (core/runtime/settings_groups.h)
  SubsystemSettings groups;

  // ---- Layer table and layer lists (core/records/layer.h)
  LayerTable layers;

  // ---- Linetypes and groups (core/records/ltype.h; groups live in the record headers)
  LinetypeTable linetypes;

  // ---- Text styles and the font table (the glyphs live in module block 2)
  StyleTable styles;
  FontTable fonts;

  // ---- Text display, offset-label and curve-label settings of the drawings
  TextDrawSettings textDraw;

  // ---- Project variables
  VariableList variables;

  // ---- The values of the macro system and sheet variables kept nowhere else
  ProjectSysVariables sysVariables;

  // ---- Images, data types, user coordinate systems, coordinate system and unit labels
  // (the unit labels and factors are fields of `settings.units`)
  ImageList images;
  DataTypeTable dataTypes;
  UcsTable ucs;
  CoordSystemRecord coordSystem;

  // ---- Views (core/records/views.h)
  ViewTable views;

  // ---- Point-label settings of the project (core/records/ptlabel.h)
  PointLabelSettings pointLabels;

  // ---- Label tables and segment-label settings (core/records/table.h)
  LabelTableSettings labelTables;

  // ---- Named keyed item index (core/records/nka.h)
  NkaIndexTable nkaIndex;

  // ---- Attribute definitions (core/records/attrib.h)
  AttribDefTable attribDefs;

  // ---- Life cycle: lock, references, autosave and user settings
  char projectTitle[42] = {};
  double activeRecValue = 0.0; // stored and returned with the active linear record
  int32_t userSetting1 = 0;    // non-zero: free record numbers are not reused
  int32_t userSetting2 = 0;    // non-zero: DN_CompressProject does nothing
  RefFileList refFiles;        // reference projects; the first entry is the master's own

  // ---- Report definitions (core/records/reports.h)
  ReportTable reports;

  // ---- Host data of the project, in insertion order
  std::vector<ExternalData> externalData;
};
