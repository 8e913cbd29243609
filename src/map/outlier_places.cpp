#include "map/outlier_places.h"

#include <cmath>

namespace maps {

void OutlierPlaces::Add(std::uint64_t road, std::string_view name,
                        double latitude, double longitude) {
  OutlierPlace* place = nullptr;
  // This road's places are the last ones.
  for (auto p = places_.rbegin(); p != places_.rend() && p->road == road; ++p) {
    if (std::fabs(p->Latitude() - latitude) <= 1 &&
        std::fabs(p->Longitude() - longitude) <= 1) {
      place = &*p;
      break;
    }
  }
  if (place == nullptr) {
    place = &places_.emplace_back();
    place->road = road;
    place->name.assign(name);
  }
  place->latitudeSum += latitude;
  place->longitudeSum += longitude;
  ++place->count;
}

}  // namespace maps
