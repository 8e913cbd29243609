// Road names compared as a person reads them: "国道19号" and "国道１９号",
// "ｶﾞｰﾃﾞﾝ" and "ガーデン" are one name. The fold is Unicode's compatibility
// normalisation (NFKC) for the characters road names are made of, those of
// code page 932, from a table made once (tools/make_name_folding.py).
#ifndef ROAD2TRK_EXPORT_NAME_FOLDING_H_
#define ROAD2TRK_EXPORT_NAME_FOLDING_H_

#include <string>
#include <string_view>

namespace trkexport {

// The folded form of `text` (UTF-8): each code page 932 character as NFKC
// writes it, combining marks in canonical order, a kana and a following
// voiced or semi-voiced sound mark joined into one character. For text made
// of code page 932 characters this is its NFKC form. Other characters are
// kept as they are (so a name's NFKC form folds to itself), and so are
// bytes that are no UTF-8.
std::string FoldName(std::string_view text);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_NAME_FOLDING_H_
