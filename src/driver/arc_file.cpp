#include "driver/arc_file.h"

#include "textio/free_form.h"

namespace driver {

LayerHeader OpenArcFile(ArcFile& file) {
  return ReadLayerHeader(file.source());
}

std::optional<RoadArc> ReadNextArc(ArcFile& file) {
  using textio::FreeFormItem;
  const FreeFormItem items[] = {FreeFormItem::Text(file.arcText1),
                                FreeFormItem::Text(file.arcText2),
                                FreeFormItem::Integer(file.arc.roadNumber),
                                FreeFormItem::Integer(file.arc.vertexCount)};
  if (textio::TryReadFreeForm(file.source(), items) ==
      textio::ReadOutcome::EndOfFile) {
    return std::nullopt;
  }
  return file.arc;
}

geodesy::PlaneRectPoint ReadNextVertex(ArcFile& file) {
  using textio::FreeFormItem;
  const FreeFormItem items[] = {FreeFormItem::Real(file.vertexX),
                                FreeFormItem::Real(file.vertexY)};
  textio::ReadFreeForm(file.source(), items);
  return geodesy::PlaneRectPoint{file.vertexX + file.originX(),
                                 file.vertexY + file.originY()};
}

}  // namespace driver
