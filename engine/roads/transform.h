// The road-view plot transform.
#pragma once

// Resets the plot transform to the given scale.
void dn_roads_ResetTransform(double sx, double sy, double sz);
