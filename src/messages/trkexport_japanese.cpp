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
    {ExportText::Interrupted, "中断しました"},
    {ExportText::NoTrackFileHeader,
     "トラックファイルではありません（トラックファイルのヘッダーがありません"
     "）"},
    {ExportText::MalformedHeader,
     "トラックファイルのヘッダーが正しくありません"},
    {ExportText::BlankBeforeSegment, "セグメントの前には空行が必要です"},
    {ExportText::TitleExpected, "ここにはセグメントのタイトル行が必要です"},
    {ExportText::BlankAfterTitle,
     "セグメントのタイトル行の後には空行が必要です"},
    {ExportText::VertexOutOfRange, "頂点が緯度と経度の範囲の外にあります"},
    {ExportText::MalformedVertex, "頂点の行の形が正しくありません"},
    {ExportText::EmptyTrackFile,
     "空のファイルです。トラックファイルではありません"},
    {ExportText::EndsInHeader, "ヘッダーの途中でファイルが終わっています"},
    {ExportText::EndsInSegmentHeader,
     "セグメントの見出しの途中でファイルが終わっています"},
    {ExportText::CannotOpen, "開けません: {1}"},
    {ExportText::LineTooLong, "行が長すぎます"},
    {ExportText::ReadError, "読み込みエラー: {1}"},
    {ExportText::CutLastLine,
     "最後の行が途中で切れています（ファイルが CR LF で終わっていません）"},
    {ExportText::Help,
     "使い方: trkexport [--to gpx|geojson|svg|html|gpkg|kml] [-o FILE|DIR]\n"
     "                  [--drop-repeats] [--road NAME]... [--bbox W,S,E,N]\n"
     "                  [--per-segment] [--verbose]\n"
     "                  [--tiles URL-TEMPLATE --tiles-attribution TEXT] "
     "PATH...\n"
     "road2trk のトラックファイルにある道路のトラックを、GPX 1.1、GeoJSON、\n"
     "SVG の地図、Web 地図のページか地図フォルダー、GeoPackage、KML の\n"
     "いずれかで書き出します。\n"
     "\n"
     "  PATH              トラックファイル、またはフォルダー（その中の *.trk\n"
     "                    ファイルを名前の順に読みます）\n"
     "  --to FORMAT       gpx: ファイルごとに 1 つのトラック、アークごとに\n"
     "                    1 つのセグメントを書き出します\n"
     "                    geojson: ファイルごとに 1 つの MultiLineString\n"
     "                    フィーチャーを書き出します\n"
     "                    svg: 海岸線の上にすべての道路を描いた地図です。\n"
     "                    範囲の外にある道路は、地図の縁に印を付けます\n"
     "                    html: それだけで開ける 1 つのページに、背景地図\n"
     "                    （地理院タイル、海岸線、またはなし）の上に道路を\n"
     "                    描きます\n"
     "                    gpkg: GeoPackage "
     "です。セグメントごとに、道路、番号、\n"
     "                    タイトル、ファイルを持つ 1 つのラインフィーチャーを\n"
     "                    書き、空間インデックスを付けます。-o が必要です\n"
     "                    kml: ファイルごとに 1 "
     "つのフォルダーとプレースマーク、\n"
     "                    セグメントごとに 1 本の線を、地図と同じ道路の色で\n"
     "                    書き出します\n"
     "  --per-segment     （geojson）セグメントごとに 1 つの LineString\n"
     "                    フィーチャーを書き出します。プロパティは "
     "road、title、\n"
     "                    number（タイトル末尾の道路番号、なければ null）、\n"
     "                    index（ファイルの中での位置、0 から）です\n"
     "  --tiles URL-TEMPLATE  "
     "（html）自前のタイルサーバーを背景地図に加えます\n"
     "                    （例: https://host/{z}/{x}/{y}.png）\n"
     "  --tiles-attribution TEXT  "
     "（html）タイルの利用条件が地図に表示するよう\n"
     "                    求める文言です。--tiles と一緒に指定してください\n"
     "  -o, --output FILE 標準出力ではなく FILE に書き出します。FILE は丸ごと\n"
     "                    書かれ、失敗したときはその名前で何も残りません。\n"
     "                    --to がなければ、FILE の拡張子が形式を決めます:\n"
     "                    .gpx、.geojson か .json、.svg、.html、.gpkg、.kml\n"
     "  -o, --output DIR  （html か --to なし）1 "
     "ページには多すぎる道路のための\n"
     "                    地図フォルダーを作ります。DIR/index.html "
     "はオフライン\n"
     "                    "
     "で開けます。道路は最初は間引いて表示し、拡大すると細部\n"
     "                    まで表示します（DIR/parts から読みます）。DIR は / "
     "で\n"
     "                    終わる名前か拡張子のない名前、または trkexport "
     "が作った\n"
     "                    フォルダー（作り直します）です。ほかのフォルダーは\n"
     "                    置き換えません\n"
     "  --road NAME       道路 NAME だけを書き出します。NAME はその道路の\n"
     "                    トラックファイル名から .trk "
     "を除いたものです（英字、\n"
     "                    "
     "数字、かなは全角と半角を区別しません）。繰り返し指定\n"
     "                    すると、複数の道路を選べます\n"
     "  --bbox W,S,E,N    この範囲に頂点が 1 つでもあるセグメントだけを、\n"
     "                    "
     "それぞれ丸ごと書き出します（度で西、南、東、北の順。\n"
     "                    例: 139.6,35.5,139.9,35.8）\n"
     "  --drop-repeats    "
     "同じファイルの前にあるセグメントの繰り返し（タイトルも\n"
     "                    点も同じもの）は、1 回だけ書き出します\n"
     "  --verbose         "
     "繰り返しのあるファイルを、いくつあってもすべて挙げます\n"
     "  -h, --help        この説明を表示します\n"
     "  --version         バージョンを表示します\n"
     "\n"
     "このような繰り返し（同じデータを 2 回変換したもの）があるファイルは、\n"
     "標準エラーにその数とともに挙げます。そうしたファイルが 10 "
     "個を超えると、\n"
     "代わりに 1 行にまとめます（--verbose なら 1 個ずつ挙げます）。\n"
     "\n"
     "終了ステータス: 0 は完了、1 は入力か出力の失敗、3 "
     "はコマンドラインの誤り、\n"
     "130 は中断（Ctrl-C）です。\n"
     "説明書: docs/trkexport.md（ソースとリリースパッケージにあります）\n"},
};
static_assert(RowsInOrder(Rows, ExportTextCount));

}  // namespace

std::string_view JapaneseExportText(ExportText id) {
  return Rows[static_cast<std::size_t>(id)].text;
}

}  // namespace messages
