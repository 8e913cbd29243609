// trkexport's lines in Japanese, for a console in Japanese (language.h).
#include "messages/fill.h"
#include "messages/trkexport_text.h"

namespace messages {
namespace {

struct Row {
  ExportText id;
  std::string_view text;
};

constexpr Row Rows[] = {
    {ExportText::UsageEnd, "（trkexport --help を参照）"},
    {ExportText::UnknownFormat,
     "'{1}' という形式はありません。gpx、geojson、svg、html、gpkg、kml "
     "のいずれかを指定してください"},
    {ExportText::BoxValue,
     "--bbox "
     "には西,南,東,"
     "北の順に度で、西が東より、南が北より小さくなるように指定してください（例:"
     " 139.6,35.5,139.9,35.8）"},
    {ExportText::UnknownOption, "'{1}' というオプションはありません"},
    {ExportText::OptionNeedsFormat,
     "オプション {1} には形式が必要です。gpx、geojson、svg、html、gpkg、kml "
     "のいずれかを指定してください"},
    {ExportText::OptionNeedsFile, "オプション {1} にはファイル名が必要です"},
    {ExportText::OptionNeedsRoad, "オプション {1} には道路名が必要です"},
    {ExportText::OptionNeedsBox,
     "オプション {1} には西,南,東,北を度で指定してください"},
    {ExportText::OptionNeedsValue, "オプション {1} には値が必要です"},
    {ExportText::NoFormatForName,
     "出力形式が決まりません。--to を指定するか、-o に "
     ".gpx、.geojson、.json、.svg、.html、.gpkg、.kml "
     "のいずれかで終わる名前を指定してください"},
    {ExportText::NoFormat, "出力形式が決まりません。--to を指定してください"},
    {ExportText::NoInput, "トラックファイルもフォルダーも指定されていません"},
    {ExportText::EmptyOutputName, "出力ファイル名が空です"},
    {ExportText::GeoPackageNeedsFile,
     "--to gpkg には -o FILE "
     "が必要です。データベースは標準出力に書き出せません"},
    {ExportText::NotOurFolder,
     "-o {1}: trkexport が作ったフォルダーではありません。別の名前を指定して"
     "ください"},
    {ExportText::NotAFolder,
     "-o {1}: フォルダーではありません。地図フォルダーには別の名前を指定して"
     "ください"},
    {ExportText::TilesForHtml,
     "--tiles と --tiles-attribution は --to html でだけ使えます"},
    {ExportText::PerSegmentForGeoJson,
     "--per-segment は --to geojson でだけ使えます"},
    {ExportText::TilesTogether,
     "--tiles と --tiles-attribution は一緒に指定してください"},
    {ExportText::TilesTemplate,
     "--tiles には {z}、{x}、{y} を含む http(s) の URL "
     "テンプレートを指定してください"},
    {ExportText::EmptyAttribution, "--tiles-attribution が空です"},
    {ExportText::WriteError, "書き込みエラー: {1}"},
    {ExportText::CannotCreate, "作成できません: {1}"},
    {ExportText::CannotReplace, "置き換えられません: {1}"},
    {ExportText::CannotRemoveUnfinished, "書きかけの出力を削除できません: {1}"},
    {ExportText::NotARegularOutput,
     "通常のファイルではありません（標準出力に書き出すには -o "
     "を外してください）"},
    {ExportText::NoTrackFileForRoad,
     "道路 '{1}' のトラックファイルはありません"},
    {ExportText::NothingMatches, "--road/--bbox に合うものはありません"},
    {ExportText::RepeatsSummed,
     "ファイル {2} 個のセグメント {1} "
     "個が、前にあるセグメントの繰り返しです（--drop-repeats を参照）"},
    {ExportText::RepeatWarning,
     "セグメント {2} 個中 {1} "
     "個が、前にあるセグメントの繰り返しです（同じデータを 2 "
     "回変換しましたか？）"},
    {ExportText::CannotListFolder, "フォルダーの中身を読めません: {1}"},
    {ExportText::NoTrackFiles, "フォルダーにトラックファイルがありません"},
    {ExportText::RunWriting,
     "警告: road2trk "
     "の実行がここにトラックファイルを書き込んでいます。書き込み中のアークは出"
     "力に入らないことがあります"},
    {ExportText::NotAFileName, "ファイル名ではありません"},
    {ExportText::SystemRefused, "システムに拒否されました"},
    {ExportText::DatabaseError, "データベースのエラー: {1}"},
    {ExportText::Progress, "trkexport: ファイル {2} 個中 {1} 個、頂点 {3} 個"},
};
static_assert(RowsInOrder(Rows, ExportTextCount));

}  // namespace

std::string_view JapaneseExportText(ExportText id) {
  return Rows[static_cast<std::size_t>(id)].text;
}

}  // namespace messages
