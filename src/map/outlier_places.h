// Where the roads outside a map's view lie (MapView::IsOutlier): one place
// per road and neighbourhood, so that a sub-folder converted in a wrong zone
// is named once, not once per vertex.
#ifndef ROAD2TRK_MAP_OUTLIER_PLACES_H_
#define ROAD2TRK_MAP_OUTLIER_PLACES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace maps {

struct OutlierPlace {
  std::uint64_t road = 0;  // the road's number in its map, from 1
  std::string name;
  double latitudeSum = 0;
  double longitudeSum = 0;
  std::uint64_t count = 0;  // vertices
  double Latitude() const { return latitudeSum / static_cast<double>(count); }
  double Longitude() const { return longitudeSum / static_cast<double>(count); }
};

// The places, in the order of the roads and, within a road, of their first
// vertex. Roads come one after the other: a road's vertices are added before
// the next road's.
class OutlierPlaces {
 public:
  // An outlying vertex of road `road` (named `name`): it joins the latest of
  // the road's places whose mean so far lies within a degree of it in
  // latitude and in longitude, else it starts a place.
  void Add(std::uint64_t road, std::string_view name, double latitude,
           double longitude);
  const std::vector<OutlierPlace>& Places() const { return places_; }

 private:
  std::vector<OutlierPlace> places_;
};

}  // namespace maps

#endif  // ROAD2TRK_MAP_OUTLIER_PLACES_H_
