// Rows of the database table built in the selection, property, attribute, block and keyed
// files (dnl_db_select.cpp, dnl_db_props.cpp, dnl_db_attrib.cpp, dnl_db_blocks.cpp,
// dnl_db_keyed.cpp).
#pragma once

// Selection and search.
void dnl_SelectRec(int n);
void dnl_Select2Rec(int n);
void dnl_VisibleRec(int n);
void dnl_SelectOpts(int n);
void dnl_SelectFlagOp(int n);
void dnl_SelectOnline(int n);
void dnl_SelectInsideRec(int n);
void dnl_SelectByName(int n);
void dnl_SelectByElevation(int n);
void dnl_LocateObject(int n);
void dnl_Search(int n);

// Record properties and groups.
void dnl_LayerRec(int n);
// One argument reads and two arguments set, as with the other record properties in this group.
void dnl_ColorRec(int n);
void dnl_SymbolRec(int n);
void dnl_GroupRec(int n);
// Setting a link can enlarge the record, so body pointers taken before the call must be looked up
// again.
void dnl_AttributeRec(int n);
void dnl_ViewRec(int n);
// Takes one to three arguments, and the third decides whether flag bit 30 is kept or replaced.
void dnl_ReferRec(int n);
void dnl_NextAvailableGroup(int n);
void dnl_FirstAvailableGroup(int n);

// Layers, layer lists and linetypes.
void dnl_GetNumLayers(int n);
void dnl_GetLayerIndex(int n);
// Returns the index of the new or already existing layer, or -1 on an error.
void dnl_NewLayer(int n);
void dnl_DeleteLayer(int n);
// Besides the returned name it fills string register 1 and the integer registers, so earlier
// contents are lost.
void dnl_GetLayerName(int n);
void dnl_PutDataLayer(int n);
void dnl_GetLayerByLayerStatus(int n);
void dnl_PutLayerByLayerStatus(int n);
void dnl_GetLayerIsolate(int n);
void dnl_SetLayerIsolate(int n);
void dnl_OverwriteLayerRef(int n);
void dnl_NumLayerLists(int n);
void dnl_GetLayerListIndex(int n);
void dnl_GetLayerListName(int n);
void dnl_GetNumLayersInLList(int n);
// The result is the list's size even when the vector was too short to be filled.
void dnl_GetLayerList(int n);
void dnl_GetNumLinetypes(int n);
void dnl_GetLinetypeIndex(int n);
void dnl_GetLinetypeName(int n);
// Returns an error code, with the counts in I1 and I2.
void dnl_LoadLinetype(int n);
void dnl_LtypePurge(int n);

// Attributes.
void dnl_LoadAttFile(int n);
void dnl_AttIndexFree(int n);
void dnl_AttFindIndex(int n);
void dnl_AttribName(int n);
void dnl_AttGetFieldInfo(int n);
void dnl_NewAttrRec(int n);
void dnl_AttribIndex(int n);
void dnl_AttIndexIsAssigned(int n);
void dnl_AttGetChar(int n);
void dnl_AttGetInt(int n);
void dnl_AttGetDbl(int n);
void dnl_AttPutChar(int n);
void dnl_AttPutInt(int n);
void dnl_AttPutDbl(int n);
void dnl_AttribBeginBuffer(int n);
void dnl_AttPut(int n);
void dnl_AttribEndBuffer(int n);

// Blocks, hatches, dynaviews and value labels.
void dnl_NewBlock(int n);
void dnl_GetBlock(int n);
void dnl_ModifyBlock(int n);
void dnl_ReadBlockFile(int n);
void dnl_WriteBlockFile(int n);
void dnl_GetBlockInfo(int n);
void dnl_ModBlockInfo(int n);
void dnl_SaveBlockFile(int n);
void dnl_OpenHatchFile(int n);
void dnl_HatchPatternString(int n);
void dnl_CloseHatchFile(int n);
void dnl_CreateHatchFromPoly(int n);
void dnl_CreateHatch(int n);
void dnl_NewDynaview(int n);
void dnl_GetDynaview(int n);
void dnl_ModifyDynaview(int n);
void dnl_SetDynaviewVef(int n);
void dnl_GetDynaviewVef(int n);
void dnl_SetDynaviewLayerList(int n);
void dnl_GetDynaviewLayerList(int n);
void dnl_LabelValPoint(int n);

// Keyed changes.
void dnl_ChangePointParam(int n);
// The element comes before the key, so the value is the fourth argument; in the point and text
// versions it is the third.
void dnl_ChangeSetParam(int n);
// Returns the record number even if nothing was changed, so the result is no test of success.
void dnl_ChangeTextParam(int n);
