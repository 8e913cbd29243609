#include "driver/arc_file.h"

#include "textio/free_form.h"

namespace driver {

LayerHeader ReadArcFileHeader(ArcFile& file) {
  return ReadLayerHeader(file.source());
}

std::optional<RoadArc> ReadNextArc(ArcFile& file) {
  using textio::FreeFormItem;
  ArcRecordItems& record = file.items();
  const FreeFormItem items[] = {FreeFormItem::Text(record.arcText1),
                                FreeFormItem::Text(record.arcText2),
                                FreeFormItem::Integer(record.arc.roadNumber),
                                FreeFormItem::Integer(record.arc.vertexCount)};
  if (textio::TryReadFreeForm(file.source(), items) ==
      textio::ReadOutcome::EndOfFile) {
    return std::nullopt;
  }
  return record.arc;
}

geodesy::PlaneRectPoint ReadNextVertex(ArcFile& file) {
  using textio::FreeFormItem;
  ArcRecordItems& record = file.items();
  const FreeFormItem items[] = {FreeFormItem::Real(record.vertexX),
                                FreeFormItem::Real(record.vertexY)};
  textio::ReadFreeForm(file.source(), items);
  return geodesy::PlaneRectPoint{record.vertexX + file.originX(),
                                 record.vertexY + file.originY()};
}

}  // namespace driver
