/* Corvex: the engine library (project database, survey computations, drafting, roads,
   terrain models and the DNL macro language).

   Every DN_ export works on the current project, holds the engine lock for its whole run,
   returns 0 on success and -1 on failure (also when no project is current, in which case
   no out-parameter is written) and gives details through out-parameters. The V5
   registration exports and the context exports also hold the lock but need no project.
   Host callbacks run on the calling thread with the lock held and may call exports again.

   Angles cross this interface in radians: a direction counter-clockwise from +x (east), a
   rotation counter-clockwise; an angle whose magnitude exceeds 1000 counts as 0. Lengths
   are in project units except in the exports named ...Metric (metres; -9.99e29, the unset
   value, passes unchanged).

   Each area has its own header under corvex/, included here in order; add declarations
   only inside your area's header. */
#ifndef CORVEX_H
#define CORVEX_H

#include "corvex/base.h"

#include "corvex/engine.h"
#include "corvex/host.h"
#include "corvex/ini.h"
#include "corvex/context.h"
#include "corvex/settings.h"
#include "corvex/records.h"
#include "corvex/undo.h"
#include "corvex/tables.h"
#include "corvex/project.h"
#include "corvex/format.h"
#include "corvex/geo.h"
#include "corvex/select.h"
#include "corvex/edit.h"
#include "corvex/lots.h"
#include "corvex/reports.h"
#include "corvex/drafting.h"
#include "corvex/roads.h"
#include "corvex/terrain.h"
#include "corvex/terrain_design.h"
#include "corvex/macro.h"
#include "corvex/astro_cs.h"
#include "corvex/design_settings.h"
#include "corvex/linework.h"

#endif /* CORVEX_H */
