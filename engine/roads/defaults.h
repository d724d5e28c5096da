// New-project state of road design.
#pragma once

// The cross-section station list, offset lists, shape-in-template and template buffers,
// the road settings and terrain-model words, warnings, road lists, the design, map,
// cross-section and validation settings, and the road-view state.
void roads_DefaultState();

// The new-project values of the cross-section and vertical-alignment design settings.
void roads_DefaultDesignSettings();
