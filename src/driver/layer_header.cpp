#include "driver/layer_header.h"

#include "textio/free_form.h"

namespace driver {

LayerHeader ReadLayerHeader(textio::RecordSource& source) {
  using textio::FreeFormItem;
  LayerHeader h;
  const FreeFormItem items[] = {
      FreeFormItem::Text(h.texts[0]),
      FreeFormItem::Text(h.texts[1]),
      FreeFormItem::Text(h.texts[2]),
      FreeFormItem::Integer(h.unused4),
      FreeFormItem::Integer(h.recordCount),
      FreeFormItem::Integer(h.datumCode),
      FreeFormItem::Integer(h.zone),
      FreeFormItem::Integer(h.unused8),
      FreeFormItem::Real(h.originX),
      FreeFormItem::Real(h.originY),
      FreeFormItem::Real(h.unusedReals[0]),
      FreeFormItem::Real(h.unusedReals[1]),
      FreeFormItem::Real(h.unusedReals[2]),
      FreeFormItem::Real(h.unusedReals[3]),
      FreeFormItem::Real(h.unusedReals[4]),
      FreeFormItem::Real(h.unusedReals[5]),
  };
  textio::ReadFreeForm(source, items);
  return h;
}

}  // namespace driver
