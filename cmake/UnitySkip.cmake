# Test files that cannot share a unity batch with the other test files of their program
# (names they keep to themselves, in an anonymous namespace or static, that another file
# of the program also uses). Each compiles alone; paths from the top of the tree.
set(SUITE_UNITY_SKIP
  app/framework/include/quillary/cell.h:12:21: error: definition of type 'QBLogFont' conflicts with type alias of the same name
  app/framework/tests/dialogs_test.cpp
  app/framework/tests/mdiframe_test.cpp
  app/framework/tests/search_test.cpp
  app/quenby/tests/shipped_test.cpp
  app/quenby/tests/startup_test.cpp
  app/quenby/tests/startup_test.cpp:335:10: fatal error: 'startup_test.moc' file not found
  dgn/draxel/tests/files_test.cpp
  dgn/draxel/tests/read_test.cpp
  dgn/draxel/tests/write_cells_test.cpp
  documents/rawdata/tests/convert_stations_test.cpp
  engine/api/tests/format_exports_test.cpp
  engine/api/tests/geo_exports_test.cpp
  engine/api/tests/obj_exports_test.cpp
  engine/api/tests/obj_sets_text_test.cpp
  engine/api/tests/parse_exports_test.cpp
  engine/api/tests/report_build_test.cpp
  engine/api/tests/report_def_test.cpp
  engine/api/tests/shell_test.cpp
  engine/core/tests/chunk_elements_test.cpp
  engine/core/tests/chunk_settings_test.cpp
  engine/core/tests/chunk_tables_test.cpp
  engine/core/tests/project_test.cpp
  engine/drafting/tests/linestyle_test.cpp
  engine/edit/tests/edit_undo_test.cpp
  engine/edit/tests/lot_test.cpp
  engine/edit/tests/parse_test.cpp
  engine/edit/tests/polyrec_cp_test.cpp
  engine/edit/tests/polyrec_test.cpp
  engine/roads/tests/road_job_dtm_test.cpp
  engine/roads/tests/super_test.cpp
  engine/roads/tests/xs_controls_test.cpp
  engine/roads/tests/xs_design_test.cpp
  engine/terrain/tests/dtm_model_test.cpp
  engine/terrain/tests/sewer_element_test.cpp
  engine/tests/obj_sequences_shared_test.cpp
  geometry/fenlow/tests/parabolas_test.cpp
  geometry/fenlow/tests/points_test.cpp
  geometry/fenlow/tests/spirals_test.cpp
  geometry/fenlow/tests/splines_test.cpp
  geometry/wendrel/tests/clip_test.cpp
  geometry/wendrel/tests/editing_test.cpp
  geometry/wendrel/tests/predetermined_test.cpp
  instruments/tests/model_drivers_test.cpp
  reports/generator/tests/generator_test.cpp
  reports/generator/tests/line_layout_test.cpp
  reports/templates/tests/qbr_doc_test.cpp
  reports/templates/tests/qbr_view_test.cpp
  trackel/editor/tests/road_pages_test.cpp
  trackel/vistrel/tests/file_test.cpp
)
