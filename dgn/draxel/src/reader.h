// The element reader: conversion of the element buffer into an entity record, and the
// walk over the elements of an open design file with its nesting state.
#pragma once

#include <cstdint>

#include "draxel.h"
#include "slots.h"

namespace draxel {

inline constexpr int kMaxEntries = DGN_MAX_VERTICES;

// Turns the element in the element buffer into the body of the record, whose head is
// already filled; status 0, or 1 when the element cannot be represented. Swaps the
// 32-bit values it reads in place.
void ConvertElement(DgnEntity &entity, int16_t handle, int16_t &status);

// The head of the record from the element buffer.
void FillEntityHead(DgnEntity &entity, int16_t handle);
// 1 when the element's level (for cells: any of its levels) is displayed in the view.
int LevelDisplayed(const DgnEntity &entity, int16_t handle);
void MakeEndMarker(DgnEntity &entity);

// The next element at the read cursor, head filled and body converted: 0, -3 or the
// code of Dgnread. ReadNextHeader leaves the body alone.
int16_t ReadNextElement(int16_t handle, DgnEntity &entity);
int16_t ReadNextHeader(int16_t handle, DgnEntity &entity);

// Gathers the pole, knot and weight elements after a converted curve header.
void AssembleBspline(DgnEntity &entity, int16_t handle, int16_t &status);

}  // namespace draxel
