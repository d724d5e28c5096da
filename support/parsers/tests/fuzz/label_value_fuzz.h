/*
 * Each check takes the caller's parser: LabelValue fills it by parsing, so it must run before
 * Activities and Records, which walk the elements it holds.
 */
#pragma once
// Fuzz body of the label=value parsers, with their activity and record walks.

#include "round_trip.h"

#include <harlowe/report_data.h>

namespace fuzz {

template <class P>
void Records(P& p) {
  CQBRptDataRecord query(QB_SECTION_DATA, -1);
  for (int id : {61, 5, 4, 37, 38, 39, 0, 50}) query.AddData(new CQBReportData(id, 0, 0, "", CFormFont()));
  int n = 0;
  for (int found = p.FindFirstRecord(&query); found; found = p.FindNextRecord(&query)) {
    // The bound also ends a walk that never stops finding: with 3 elements, the fourth record
    // aborts.
    Check(++n <= p.NumElements(), "more records than elements");
  }
}

template <class P>
void Activities(P& p) {
  int count = 0, covered = 0;
  for (auto* run = p.FindFirstActivity(&count); run; run = p.FindNextActivity(&count)) {
    Check(count > 0, "empty activity");
    covered += count;
  }
  // Each run adds its length, so a gap or an overlap shows up as a wrong sum.
  Check(covered == p.NumElements(), "activities do not cover the elements");
}

template <class P>
void LabelValue(P& p, const std::uint8_t* data, std::size_t size) {
  RoundTrip(p, data, size, [](const P& a, const P& b) {
    for (int i = 0; i < a.NumElements(); ++i) Check(SameLabelValue(a.GetElement(i), b.GetElement(i)), "element changed");
  });
}

}  // namespace fuzz
