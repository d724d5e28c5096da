// New-project values of the terrain-model settings groups.
#pragma once

// Contours, links, the terrain layer, volumes, profiles, drainage and streams.
void terrain_DefaultSettings();
