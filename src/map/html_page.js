// The map page: decodes the embedded roads into typed arrays, draws them on
// a canvas of its own over the chosen base map (Leaflet gives the map, the
// base maps, the controls and the pointer's events) and fills the panel.
// Text from the track files (names, titles) reaches the document only as
// text nodes. When everything is drawn, <body> gets data-roads: the number
// of roads with a vertex.
//
// The address may say what to show: base=KEY picks the base map (std, pale,
// custom, outline, none), road=NAME (URL-encoded) a road, and
// view=LAT,LON,ZOOM the map's centre and zoom, as in
// page.html#base=none&road=Ekimae&view=35.68100,139.76700,15. Choosing a base
// map or a road, or moving the map, updates it. Road names are compared
// after NFKC folding and in lower case, in the address as in the panel's
// filter: "\uFF2E\uFF4F\uFF12" (full width) is "no2".
//
// A map folder's page holds the roads thinned, as an overview; each segment
// is also in a data part (a script file of parts/, read by a script element,
// which works from file:) that the page loads when the area in
// view needs more than the overview shows (a pixel smaller than the
// thinning's tolerance) and lets go when it leaves the view. <body>'s
// data-parts-loading and data-parts-ready count them.
//
// The page speaks Japanese when the browser prefers it to English, else
// English: every text is in the table below, in both.
(function () {
  'use strict';

  var TEXTS = {
    en: {
      title: 'Road tracks',
      farHeading: 'Far from the others',
      farNote: 'Roads with vertices far from where most lie (a sub-folder ' +
               'in a wrong zone?): drawn, but left out of the first view.',
      filter: 'Filter roads by name',
      road: 'Road',
      segments: 'Segments',
      vertices: 'Vertices',
      summary: function (roads, segments, vertices) {
        return (roads === 1 ? '1 road, ' : count(roads) + ' roads, ') +
               count(segments) + ' segments, ' + count(vertices) +
               ' vertices';
      },
      thinned: function (kept, tolerance) {
        return 'Thinned for the page to ' + count(kept) + ' vertices ' +
               '(Douglas\u2013Peucker, tolerance ' + tolerance + ' m); the ' +
               'ends of every segment are kept.';
      },
      shown: function (n, total) {
        return count(n) + ' of ' + count(total) + ' roads';
      },
      place: function (latitude, longitude, vertices) {
        return latitude + ' ' + longitude + ', ' + count(vertices) +
               (vertices === 1 ? ' vertex' : ' vertices');
      },
      std: 'GSI standard map',
      pale: 'GSI pale map',
      custom: 'Own tiles',
      outline: 'Outline',
      none: 'None',
      outlineSource: 'Coastline: Natural Earth',
      tilesFailed: 'Base map tiles could not be loaded (offline?) \u2014 ' +
                   'showing the outline',
      overview: function (kept, tolerance) {
        return 'Overview thinned to ' + count(kept) + ' vertices ' +
               '(Douglas\u2013Peucker, tolerance ' + tolerance + ' m); ' +
               'zoomed in, the map shows every vertex of the area in view.';
      },
      zoomIn: 'Zoom in',
      zoomOut: 'Zoom out'
    },
    ja: {
      title: '\u9053\u8DEF\u30C8\u30E9\u30C3\u30AF',
      farHeading: '\u307B\u304B\u304B\u3089\u96E2\u308C\u305F\u9053\u8DEF',
      farNote: '\u9802\u70B9\u306E\u591A\u304F\u304C\u3042\u308B\u6240\u304B' +
               '\u3089\u96E2\u308C\u305F\u9802\u70B9\u3092\u6301\u3064\u9053' +
               '\u8DEF\u3067\u3059\uFF08\u5EA7\u6A19\u7CFB\u306E\u9055\u3046' +
               '\u30B5\u30D6\u30D5\u30A9\u30EB\u30C0\u30FC\uFF1F\uFF09\u3002' +
               '\u63CF\u304D\u307E\u3059\u304C\u3001\u6700\u521D\u306E\u8868' +
               '\u793A\u7BC4\u56F2\u306B\u306F\u542B\u3081\u3066\u3044\u307E' +
               '\u305B\u3093\u3002',
      filter: '\u9053\u8DEF\u540D\u3067\u7D5E\u308A\u8FBC\u307F',
      road: '\u9053\u8DEF',
      segments: '\u533A\u9593',
      vertices: '\u9802\u70B9',
      summary: function (roads, segments, vertices) {
        return '\u9053\u8DEF ' + count(roads) + ' \u672C\u3001\u533A\u9593 ' +
               count(segments) + '\u3001\u9802\u70B9 ' + count(vertices);
      },
      thinned: function (kept, tolerance) {
        return '\u8868\u793A\u7528\u306B\u9802\u70B9\u3092 ' + count(kept) +
               ' \u500B\u306B\u9593\u5F15\u304D\u307E\u3057\u305F' +
               '\uFF08Douglas\u2013Peucker \u6CD5\u3001\u8A31\u5BB9\u8AA4' +
               '\u5DEE ' + tolerance + ' m\uFF09\u3002\u5404\u533A\u9593' +
               '\u306E\u4E21\u7AEF\u306F\u6B8B\u3057\u3066\u3042\u308A' +
               '\u307E\u3059\u3002';
      },
      shown: function (n, total) {
        return count(total) + ' \u672C\u4E2D ' + count(n) + ' \u672C';
      },
      place: function (latitude, longitude, vertices) {
        return latitude + ' ' + longitude + '\u3001\u9802\u70B9 ' +
               count(vertices) + ' \u500B';
      },
      std: '\u5730\u7406\u9662\u5730\u56F3 \u6A19\u6E96',
      pale: '\u5730\u7406\u9662\u5730\u56F3 \u6DE1\u8272',
      custom: '\u72EC\u81EA\u306E\u30BF\u30A4\u30EB',
      outline: '\u6D77\u5CB8\u7DDA',
      none: '\u306A\u3057',
      outlineSource: '\u6D77\u5CB8\u7DDA: Natural Earth',
      tilesFailed: '\u80CC\u666F\u5730\u56F3\u306E\u30BF\u30A4\u30EB\u3092' +
                   '\u8AAD\u307F\u8FBC\u3081\u307E\u305B\u3093\u3067\u3057' +
                   '\u305F\uFF08\u30AA\u30D5\u30E9\u30A4\u30F3\uFF1F\uFF09' +
                   '\u2014 \u6D77\u5CB8\u7DDA\u3092\u8868\u793A\u3057\u3066' +
                   '\u3044\u307E\u3059',
      overview: function (kept, tolerance) {
        return '\u5168\u4F53\u8868\u793A\u306F\u9802\u70B9\u3092 ' +
               count(kept) + ' \u500B\u306B\u9593\u5F15\u3044\u3066' +
               '\u3044\u307E\u3059\uFF08Douglas\u2013Peucker \u6CD5\u3001' +
               '\u8A31\u5BB9\u8AA4\u5DEE ' + tolerance + ' m\uFF09\u3002' +
               '\u62E1\u5927\u3059\u308B\u3068\u8868\u793A\u7BC4\u56F2' +
               '\u306E\u9802\u70B9\u3092\u3059\u3079\u3066\u63CF\u304D' +
               '\u307E\u3059\u3002';
      },
      zoomIn: '\u62E1\u5927',
      zoomOut: '\u7E2E\u5C0F'
    }
  };

  // The first of the browser's languages that the page has, else English.
  function language() {
    var wanted = navigator.languages && navigator.languages.length ?
                 navigator.languages : [navigator.language || 'en'];
    for (var i = 0; i < wanted.length; ++i) {
      var primary = String(wanted[i]).toLowerCase().split('-')[0];
      if (TEXTS[primary]) return primary;
    }
    return 'en';
  }
  var lang = language();
  var T = TEXTS[lang];

  function element(tag, className, text) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function swatch(colour) {
    var s = element('span', 'swatch');
    s.style.background = colour;
    return s;
  }
  // Leaflet takes attributions and layer names as HTML.
  function escapeHtml(text) {
    return String(text).replace(/[&<>"']/g, function (c) {
      return '&#' + c.charCodeAt(0) + ';';
    });
  }
  function degrees(value, positive, negative) {
    return Math.abs(value).toFixed(4) + '\u00B0' +
           (value < 0 ? negative : positive);
  }
  // 2619 as 2,619 (toLocaleString makes a formatter at every call, which
  // a panel of thousands of roads feels).
  function count(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }
  // The embedded data, parsed once; each element then leaves the document,
  // which keeps the page's memory to the drawing and its DOM to what it
  // shows.
  function parsed(holder) {
    var value = JSON.parse(holder.textContent);
    holder.remove();
    return value;
  }

  document.documentElement.lang = lang;
  document.title = T.title;
  Array.prototype.forEach.call(document.querySelectorAll('[data-text]'),
                               function (e) {
                                 e.textContent = T[e.getAttribute('data-text')];
                               });
  var filter = document.getElementById('filter');
  filter.placeholder = T.filter;
  filter.setAttribute('aria-label', T.filter);

  var config = parsed(document.getElementById('road2trk-config'));
  var outliers = parsed(document.getElementById('road2trk-outliers'));
  var partList = document.getElementById('road2trk-parts');
  partList = partList ? parsed(partList) : null;

  // Names as the filter and the address compare them.
  function folded(text) {
    return String(text).normalize('NFKC').toLowerCase();
  }

  // Positions are kept as Web Mercator in [0, 1] (Leaflet's projection at
  // zoom 0, divided by 256): u eastwards, v southwards.
  var LIMIT = 85.0511287798;
  function mercatorV(latitude) {
    var s = Math.sin(Math.max(-LIMIT, Math.min(LIMIT, latitude)) *
                     Math.PI / 180);
    return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
  }

  // The roads, in parts of a few hundred kilobytes (a browser reads many
  // small elements far faster than one large one). A part that starts a
  // road has its name and colour; "v", its vertices in the track file,
  // closes it. Each segment is [shared, rest, count]: its title is the
  // first `shared` characters of the road's previous title and `rest`, and
  // it has `count` positions. "p" holds the part's positions in base64:
  // latitude then longitude in 1e-7 degree, each a difference from the
  // road's previous vertex, as a zigzag varint (seven bits a byte from the
  // lowest; a byte below 128 ends the number).
  //
  // Every vertex goes into U and V in road and segment order; segment s has
  // the vertices from segmentStart[s] up to segmentStart[s + 1], its box in
  // segmentBox[4s..4s+3] (west, north, east, south as u and v).
  var capacity = Math.max(1024, config.kept);
  var U = new Float64Array(capacity);
  var V = new Float64Array(capacity);
  var n = 0;
  var starts = [0];
  var boxes = [];
  // Each segment's [shared, rest, count], in turn: titles are made of
  // them when first asked for (titleOf).
  var segmentItems = [];
  var roads = [];
  var road = null;
  function grow() {
    capacity *= 2;
    var u = new Float64Array(capacity);
    var v = new Float64Array(capacity);
    u.set(U);
    v.set(V);
    U = u;
    V = v;
  }
  // A part's positions from `bytes` (a binary string) into u and v from
  // index `at`, for its segments in turn; each segment's box goes into
  // boxes, the index after it into starts. `last` holds the road's last
  // position (latitude, longitude in 1e-7 degree), updated; segments[s][field]
  // is segment s's count. Returns the index after the part. (A function of
  // its own, on its arguments alone, that the engine compiles well.)
  function decodePart(bytes, segments, field, last, u, v, at, boxes,
                      starts) {
    var lat = last[0], lon = last[1], k = 0;
    var radians = Math.PI / 180, twoTurns = 4 * Math.PI, limit = LIMIT;
    for (var s = 0; s < segments.length; ++s) {
      var west = Infinity, east = -Infinity, north = Infinity;
      var south = -Infinity;
      for (var end = at + segments[s][field]; at < end; ++at) {
        // The latitude's difference, then the longitude's: past 2^31, so
        // by arithmetic, not bit operations.
        var c = bytes.charCodeAt(k++), z = c & 127, scale = 128;
        while (c > 127) {
          c = bytes.charCodeAt(k++);
          z += (c & 127) * scale;
          scale *= 128;
        }
        lat += z % 2 === 1 ? -(z + 1) / 2 : z / 2;
        c = bytes.charCodeAt(k++);
        z = c & 127;
        scale = 128;
        while (c > 127) {
          c = bytes.charCodeAt(k++);
          z += (c & 127) * scale;
          scale *= 128;
        }
        lon += z % 2 === 1 ? -(z + 1) / 2 : z / 2;
        var x = (lon / 1e7 + 180) / 360;
        var degrees = lat / 1e7;
        if (degrees > limit) degrees = limit;
        if (degrees < -limit) degrees = -limit;
        var sine = Math.sin(degrees * radians);
        var y = 0.5 - Math.log((1 + sine) / (1 - sine)) / twoTurns;
        u[at] = x;
        v[at] = y;
        if (x < west) west = x;
        if (x > east) east = x;
        if (y < north) north = y;
        if (y > south) south = y;
      }
      boxes.push(west, north, east, south);
      starts.push(at);
    }
    last[0] = lat;
    last[1] = lon;
    return at;
  }
  var last = new Float64Array(2);
  var holders = document.querySelectorAll('script.road2trk-roads');
  Array.prototype.forEach.call(holders, function (holder) {
    var part = parsed(holder);
    if (part.n !== undefined) {
      road = {
        name: part.n, colour: part.c, vertices: 0,
        first: segmentItems.length, end: segmentItems.length
      };
      roads.push(road);
      last[0] = last[1] = 0;
    }
    var segments = part.s;
    var count = 0;
    for (var k = 0; k < segments.length; ++k) count += segments[k][2];
    while (n + count > capacity) grow();
    n = decodePart(atob(part.p), segments, 2, last, U, V, n, boxes, starts);
    for (k = 0; k < segments.length; ++k) segmentItems.push(segments[k]);
    road.end = segmentItems.length;
    if (part.v !== undefined) road.vertices = part.v;
  });
  var segmentStart = new Uint32Array(starts);
  var segmentBox = new Float64Array(boxes);
  starts = boxes = null;
  var overviewU = U, overviewV = V;
  // A map folder's data parts: each segment's part, and for each part its
  // box (u and v, as segmentBox), its files and, once loaded, its segments'
  // vertices as the overview's (U, V, start, box) and their numbers.
  var partOf = null;
  var dataParts = null;
  var placeInPart = null;  // a segment's index in its loaded part
  if (partList !== null) {
    partOf = new Uint32Array(segmentItems.length);
    for (var k = 0; k < segmentItems.length; ++k) {
      partOf[k] = segmentItems[k][3];
    }
    placeInPart = new Uint32Array(segmentItems.length);
    dataParts = partList.map(function (p) {
      var box = p.length < 5 ? null : [
        (p[1] + 180) / 360, mercatorV(p[2]), (p[3] + 180) / 360,
        mercatorV(p[0])
      ];
      return {box: box, files: p[p.length - 1], state: 'none', scripts: [],
              chunks: null};
    });
  }
  function latitudeOf(v) {
    return Math.atan(Math.sinh(Math.PI * (1 - 2 * v))) * 180 / Math.PI;
  }
  function longitudeOf(u) {
    return u * 360 - 180;
  }
  // Each road's box, as u and v for culling and in degrees.
  roads.forEach(function (r) {
    r.box = [Infinity, Infinity, -Infinity, -Infinity];
    for (var s = r.first; s < r.end; ++s) {
      if (segmentStart[s + 1] === segmentStart[s]) continue;
      r.box[0] = Math.min(r.box[0], segmentBox[4 * s]);
      r.box[1] = Math.min(r.box[1], segmentBox[4 * s + 1]);
      r.box[2] = Math.max(r.box[2], segmentBox[4 * s + 2]);
      r.box[3] = Math.max(r.box[3], segmentBox[4 * s + 3]);
    }
    if (r.box[0] <= r.box[2]) {
      r.bounds = L.latLngBounds([latitudeOf(r.box[3]), longitudeOf(r.box[0])],
                                [latitudeOf(r.box[1]), longitudeOf(r.box[2])]);
    }
  });

  // The coastlines: lines of integers in thousandths of a degree, the first
  // point then differences.
  var coast = (function () {
    var holder = document.getElementById('road2trk-outline');
    var lines = holder ? holder.textContent.split('\n') : [];
    if (holder) holder.remove();
    var total = 0;
    lines.forEach(function (line) {
      total += line.split(' ').length / 2;
    });
    var cu = new Float64Array(total);
    var cv = new Float64Array(total);
    var cstarts = [0];
    var m = 0;
    lines.forEach(function (line) {
      var values = line.trim().split(' ');
      if (values.length < 4) return;
      var x = 0, y = 0;
      for (var i = 0; i + 1 < values.length; i += 2) {
        x += +values[i];
        y += +values[i + 1];
        cu[m] = (x / 1000 + 180) / 360;
        cv[m] = mercatorV(y / 1000);
        ++m;
      }
      cstarts.push(m);
    });
    return {u: cu, v: cv, starts: cstarts};
  })();

  var map = L.map('map', {
    maxZoom: 20, zoomControl: false, fadeAnimation: false
  });
  L.control.zoom({zoomInTitle: T.zoomIn, zoomOutTitle: T.zoomOut})
      .addTo(map);
  var asked = new URLSearchParams(window.location.hash.slice(1));

  // The canvas of the roads (and of the outline), as large as the map and
  // a quarter of it more at each side, redrawn when the map has moved.
  var PAD = 0.25;
  var Drawing = L.Layer.extend({
    onAdd: function () {
      this._canvas = L.DomUtil.create(
          'canvas', 'road2trk-roads leaflet-zoom-animated');
      this._canvas.style.pointerEvents = 'none';
      this.getPane().appendChild(this._canvas);
      this._context = this._canvas.getContext('2d');
      this._redraw();
    },
    onRemove: function () {
      L.DomUtil.remove(this._canvas);
    },
    getEvents: function () {
      return {moveend: this._redraw, resize: this._redraw,
              zoomanim: this._animateZoom};
    },
    _animateZoom: function (e) {
      if (!this._topLeft) return;
      L.DomUtil.setTransform(
          this._canvas,
          this._map._latLngToNewLayerPoint(this._topLeft, e.zoom, e.center),
          this._map.getZoomScale(e.zoom));
    },
    _redraw: function () {
      var map = this._map;
      updateParts();
      var size = map.getSize();
      var pad = size.multiplyBy(PAD).round();
      var width = size.x + 2 * pad.x;
      var height = size.y + 2 * pad.y;
      var ratio = window.devicePixelRatio || 1;
      var canvas = this._canvas;
      if (canvas.width !== Math.round(width * ratio) ||
          canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
        canvas.style.width = width + 'px';
        canvas.style.height = height + 'px';
      }
      var topLeft = map.containerPointToLayerPoint([-pad.x, -pad.y]);
      L.DomUtil.setPosition(canvas, topLeft);
      this._topLeft = map.layerPointToLatLng(topLeft);
      var origin = map.getPixelOrigin().add(topLeft);
      var ctx = this._context;
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.clearRect(0, 0, width, height);
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      var scale = 256 * Math.pow(2, map.getZoom());
      var frame = {
        scale: scale, x: origin.x, y: origin.y,
        west: origin.x / scale, north: origin.y / scale,
        east: (origin.x + width) / scale, south: (origin.y + height) / scale,
        width: width, height: height, detail: detailShown
      };
      if (!marks || marks.length < width * height) {
        marks = new Int32Array(width * height);
      }
      if (outlineShown) drawOutline(ctx, frame);
      for (var r = 0; r < roads.length; ++r) {
        if (r !== selected && r !== hovered) drawRoad(ctx, frame, r, 3);
      }
      if (selected !== null && selected !== hovered) {
        drawRoad(ctx, frame, selected, 5);
      }
      if (hovered !== null) {
        drawRoad(ctx, frame, hovered, hovered === selected ? 8 : 6);
      }
    }
  });

  // The pixels of the canvas where a vertex of the road being drawn lies:
  // marked with its turn's number, so that no frame has to clear them.
  var marks = null;
  var turn = 0;

  function outside(frame, west, north, east, south) {
    return east < frame.west || west > frame.east || south < frame.north ||
           north > frame.south;
  }

  // One path per road: its segments in view, a vertex left out when it
  // lies within half a pixel of the last one drawn. At a small scale,
  // where a road's segments shrink to a few pixels, drawing their strokes'
  // round ends is most of the work, so a segment that starts within half
  // the line's width of where the path stands goes on from there (the two
  // ends would cover that gap all but a sliver), and a segment that fits in
  // pixels where the road already has a vertex is left out. A segment of
  // one vertex is a dot, always drawn.
  function drawRoad(ctx, frame, r, width) {
    var road = roads[r];
    if (road.hidden) return;
    var b = road.box;
    // A loaded part's vertices may lie out of the overview's box.
    if (!frame.detail && outside(frame, b[0], b[1], b[2], b[3])) return;
    var scale = frame.scale, ox = frame.x, oy = frame.y;
    var dots = [];
    var lx = 0, ly = 0, drawn = false;
    var w = frame.width, h = frame.height;
    var mark = ++turn;
    // Marks the pixel of x, y (of the canvas) as the road's.
    function put(x, y) {
      if (x >= 0 && y >= 0 && x < w && y < h) {
        marks[Math.floor(y) * w + Math.floor(x)] = mark;
      }
    }
    // Whether the road has a vertex in the pixel of x, y.
    function has(x, y) {
      return x >= 0 && y >= 0 && x < w && y < h &&
             marks[Math.floor(y) * w + Math.floor(x)] === mark;
    }
    ctx.beginPath();
    for (var s = road.first; s < road.end; ++s) {
      // The segment's vertices: its part's when loaded, else the overview's.
      var U = overviewU, V = overviewV, starts = segmentStart;
      var boxes = segmentBox, k = s;
      if (frame.detail) {
        var part = dataParts[partOf[s]];
        if (part.state === 'ready') {
          U = part.U;
          V = part.V;
          starts = part.starts;
          boxes = part.boxes;
          k = placeInPart[s];
        }
      }
      var a = starts[k];
      var end = starts[k + 1];
      if (end === a) continue;
      var west = boxes[4 * k] * scale - ox;
      var north = boxes[4 * k + 1] * scale - oy;
      var east = boxes[4 * k + 2] * scale - ox;
      var south = boxes[4 * k + 3] * scale - oy;
      if (east < 0 || west > w || south < 0 || north > h) continue;
      if (end - a === 1) {
        dots.push(U[a], V[a]);
        continue;
      }
      if (east - west < 1 && south - north < 1 && has(west, north) &&
          has(east, north) && has(west, south) && has(east, south)) {
        continue;
      }
      var x = U[a] * scale - ox;
      var y = V[a] * scale - oy;
      // A stroke of its own gets at least its last vertex.
      var alone = !drawn ||
                  (x - lx) * (x - lx) + (y - ly) * (y - ly) >=
                      width * width / 4;
      if (alone) {
        ctx.moveTo(x, y);
        drawn = true;
      } else if (Math.abs(x - lx) >= 0.5 || Math.abs(y - ly) >= 0.5) {
        ctx.lineTo(x, y);
      } else {
        x = lx;
        y = ly;
      }
      lx = x;
      ly = y;
      put(x, y);
      for (var i = a + 1; i < end; ++i) {
        x = U[i] * scale - ox;
        y = V[i] * scale - oy;
        if (Math.abs(x - lx) >= 0.5 || Math.abs(y - ly) >= 0.5 ||
            alone && i === end - 1) {
          ctx.lineTo(x, y);
          lx = x;
          ly = y;
          put(x, y);
          alone = false;
        }
      }
    }
    ctx.lineWidth = width;
    ctx.strokeStyle = road.colour;
    ctx.stroke();
    if (dots.length > 0) {
      ctx.beginPath();
      for (var d = 0; d < dots.length; d += 2) {
        var x = dots[d] * scale - ox;
        var y = dots[d + 1] * scale - oy;
        ctx.moveTo(x + width, y);
        ctx.arc(x, y, width, 0, 2 * Math.PI);
      }
      ctx.fillStyle = road.colour;
      ctx.fill();
    }
  }

  function drawOutline(ctx, frame) {
    var scale = frame.scale, ox = frame.x, oy = frame.y;
    ctx.beginPath();
    for (var l = 0; l + 1 < coast.starts.length; ++l) {
      var a = coast.starts[l];
      var end = coast.starts[l + 1];
      var lx = coast.u[a] * scale - ox;
      var ly = coast.v[a] * scale - oy;
      ctx.moveTo(lx, ly);
      for (var i = a + 1; i < end; ++i) {
        var x = coast.u[i] * scale - ox;
        var y = coast.v[i] * scale - oy;
        if (i === end - 1 || Math.abs(x - lx) >= 0.5 ||
            Math.abs(y - ly) >= 0.5) {
          ctx.lineTo(x, y);
          lx = x;
          ly = y;
        }
      }
    }
    ctx.lineWidth = 1.5;
    ctx.strokeStyle = OUTLINE_COLOUR;
    ctx.stroke();
  }
  var OUTLINE_COLOUR = '#7b8794';

  // Whether the view needs the data parts: a CSS pixel at the view's
  // highest latitude is smaller than the overview's tolerance.
  var detailShown = false;
  var MOST_PARTS = 24;
  function needsDetail() {
    if (dataParts === null || config.tolerance === null) return false;
    var bounds = map.getBounds();
    var latitude = Math.min(LIMIT, Math.max(Math.abs(bounds.getNorth()),
                                            Math.abs(bounds.getSouth())));
    var metres = 40075016.686 * Math.cos(latitude * Math.PI / 180) /
                 (256 * Math.pow(2, map.getZoom()));
    return config.tolerance > metres;
  }
  function markParts() {
    var loading = 0, ready = 0;
    dataParts.forEach(function (p) {
      if (p.state === 'loading') ++loading;
      if (p.state === 'ready') ++ready;
    });
    document.body.setAttribute('data-parts-loading', String(loading));
    document.body.setAttribute('data-parts-ready', String(ready));
  }
  // Loads the parts that the canvas's area needs and lets go of the others.
  function updateParts() {
    if (dataParts === null) return;
    detailShown = needsDetail();
    var size = map.getSize();
    var pad = size.multiplyBy(PAD).round();
    var scale = 256 * Math.pow(2, map.getZoom());
    var topLeft = map.containerPointToLayerPoint([-pad.x, -pad.y])
                      .add(map.getPixelOrigin());
    var frame = {
      west: topLeft.x / scale, north: topLeft.y / scale,
      east: (topLeft.x + size.x + 2 * pad.x) / scale,
      south: (topLeft.y + size.y + 2 * pad.y) / scale
    };
    var wanted = dataParts.map(function (p) {
      return detailShown && p.box !== null &&
             !outside(frame, p.box[0], p.box[1], p.box[2], p.box[3]);
    });
    // A view that needs more parts than MOST_PARTS shows the overview: the
    // parts are for a closer look, and that many would fill the memory.
    var count = wanted.filter(Boolean).length;
    if (count > MOST_PARTS) detailShown = false;
    dataParts.forEach(function (p, i) {
      var keep = detailShown && wanted[i];
      if (keep && p.state === 'none') loadPart(i);
      if (!keep && p.state !== 'none') dropPart(i);
    });
    markParts();
  }
  function loadPart(i) {
    var p = dataParts[i];
    p.state = 'loading';
    p.chunks = [];
    for (var f = 0; f < p.files; ++f) {
      var script = document.createElement('script');
      script.src = 'parts/' + i + '-' + f + '.js';
      document.head.appendChild(script);
      p.scripts.push(script);
    }
  }
  function dropPart(i) {
    var p = dataParts[i];
    p.state = 'none';
    p.chunks = p.U = p.V = p.starts = p.boxes = p.segments = null;
    p.scripts.forEach(function (script) {
      script.remove();
    });
    p.scripts = [];
  }
  // A part's file calls this; a file of a part let go while it loaded is
  // passed over.
  window.road2trkPart = function (i, chunk) {
    var p = dataParts[i];
    if (p.state !== 'loading' ||
        p.scripts.indexOf(document.currentScript) < 0) {
      return;
    }
    p.chunks.push(chunk);
    if (p.chunks.length < p.files) return;
    var total = 0, segments = 0;
    p.chunks.forEach(function (c) {
      segments += c.s.length;
      for (var k = 0; k < c.s.length; ++k) total += c.s[k][1];
    });
    var u = new Float64Array(total), v = new Float64Array(total);
    var starts = [0], boxes = [];
    var numbers = new Uint32Array(segments);
    var at = 0, m = 0;
    p.chunks.forEach(function (c) {
      at = decodePart(atob(c.p), c.s, 1, new Float64Array(2), u, v, at, boxes,
                      starts);
      for (var k = 0; k < c.s.length; ++k) {
        placeInPart[c.s[k][0]] = m;
        numbers[m++] = c.s[k][0];
      }
    });
    p.U = u;
    p.V = v;
    p.starts = new Uint32Array(starts);
    p.boxes = new Float64Array(boxes);
    p.segments = numbers;
    p.chunks = null;
    p.state = 'ready';
    p.scripts.forEach(function (script) {
      script.remove();
    });
    p.scripts = [];
    markParts();
    redraw();
  };

  var selected = null;
  var hovered = null;
  var outlineShown = false;
  var drawing = new Drawing();
  function redraw() {
    if (drawing._map) drawing._redraw();
  }

  // Base maps: the tiles, the outline, none.
  var baseLayers = {};
  var byKey = {};
  var notice = L.control({position: 'bottomleft'});
  notice.onAdd = function () {
    var box = element('div', 'tiles-failed', T.tilesFailed);
    box.hidden = true;
    return box;
  };
  notice.addTo(map);
  config.tiles.forEach(function (t) {
    var attribution = escapeHtml(t.attribution);
    if (t.terms) {
      attribution = '<a href="' + escapeHtml(t.terms) +
                    '" target="_blank" rel="noopener">' + attribution + '</a>';
    }
    var layer = L.tileLayer(t.url, {
      attribution: attribution,
      maxNativeZoom: t.maxNativeZoom || 19,
      maxZoom: 20
    });
    layer.baseKey = t.key;
    layer.tilesLoaded = 0;
    layer.on('tileload', function () {
      ++layer.tilesLoaded;
    });
    // Tiles of the shown base map that fail before any loaded: the page
    // says so and shows the outline instead.
    layer.on('tileerror', function () {
      if (base === layer && layer.tilesLoaded === 0) {
        window.setTimeout(function () {
          if (base !== layer) return;
          map.removeLayer(layer);
          base = outline;
          outline.addTo(map);
          notice.getContainer().hidden = false;
        }, 0);
      }
    });
    baseLayers[escapeHtml(T[t.key] || t.key)] = layer;
    byKey[t.key] = layer;
  });
  var Outline = L.Layer.extend({
    options: {attribution: escapeHtml(T.outlineSource)},
    onAdd: function () {
      outlineShown = true;
      redraw();
    },
    onRemove: function () {
      outlineShown = false;
      redraw();
    }
  });
  var outline = new Outline();
  outline.baseKey = 'outline';
  baseLayers[escapeHtml(T.outline)] = outline;
  byKey.outline = outline;
  var none = L.layerGroup();
  none.baseKey = 'none';
  baseLayers[escapeHtml(T.none)] = none;
  byKey.none = none;
  var base = byKey[asked.get('base')] || byKey[config.tiles[0].key];
  // The base map the address names: a fallback to the outline keeps it.
  var chosenBase = base.baseKey;
  L.control.layers(baseLayers, null, {collapsed: false}).addTo(map);
  L.control.scale({imperial: false, maxWidth: 160}).addTo(map);

  // The panel.
  var segmentCount = segmentItems.length;
  document.getElementById('summary').textContent =
      T.summary(roads.length, segmentCount, config.vertices);
  if (config.tolerance !== null) {
    var thinning = document.getElementById('thinning');
    thinning.textContent = (dataParts !== null ? T.overview : T.thinned)(
        config.kept, config.tolerance.toFixed(2));
    thinning.hidden = false;
  }

  var rows = [];
  var table = document.getElementById('roads');
  var body = table.querySelector('tbody');
  var drawnRoads = 0;
  var rowsMade = document.createDocumentFragment();
  roads.forEach(function (road, index) {
    if (road.bounds) ++drawnRoads;
    var row = element('tr');
    var name = element('td', 'name');
    name.appendChild(swatch(road.colour));
    name.appendChild(document.createTextNode(road.name));
    row.appendChild(name);
    row.appendChild(element('td', 'count', count(road.end - road.first)));
    row.appendChild(element('td', 'count', count(road.vertices)));
    if (road.bounds) {
      row.addEventListener('click', function () {
        select(index);
        showRoad(index);
        remember();
      });
    } else {
      row.className = 'empty';
    }
    rowsMade.appendChild(row);
    rows.push({row: row, key: folded(road.name)});
  });
  // A page may list thousands of roads: each row is laid out only when it
  // is scrolled into view (a box of its own, not a table row). The count
  // columns get the width the table gives them for their header and the
  // longest counts, measured once on a table of those alone, as narrow as
  // they let it be.
  var longest = ['', ''];
  roads.forEach(function (road) {
    var texts = [count(road.end - road.first), count(road.vertices)];
    for (var c = 0; c < 2; ++c) {
      if (texts[c].length > longest[c].length) longest[c] = texts[c];
    }
  });
  var probe = element('tr');
  probe.appendChild(element('td', 'name'));
  probe.appendChild(element('td', 'count', longest[0]));
  probe.appendChild(element('td', 'count', longest[1]));
  body.appendChild(probe);
  table.style.width = 'auto';
  var headers = table.querySelectorAll('th');
  ['--segments', '--vertices'].forEach(function (name, c) {
    table.style.setProperty(
        name, Math.ceil(headers[c + 1].getBoundingClientRect().width) + 'px');
  });
  table.style.width = '';
  body.removeChild(probe);
  table.classList.add('rows-apart');
  body.appendChild(rowsMade);

  // The chosen road: marked in the panel, drawn above the others and wider.
  function select(index) {
    if (selected !== null) rows[selected].row.classList.remove('selected');
    selected = index;
    rows[index].row.classList.add('selected');
    redraw();
  }
  function showRoad(index) {
    map.fitBounds(roads[index].bounds, {padding: [24, 24], maxZoom: 17});
  }
  // The base map and the chosen road go into the address.
  function remember() {
    var state = new URLSearchParams();
    state.set('base', chosenBase);
    if (selected !== null) state.set('road', roads[selected].name);
    var centre = map.getCenter();
    state.set('view', centre.lat.toFixed(5) + ',' + centre.lng.toFixed(5) +
                      ',' + map.getZoom());
    window.history.replaceState(null, '', '#' + state.toString());
  }
  map.on('baselayerchange', function (e) {
    base = e.layer;
    chosenBase = base.baseKey;
    notice.getContainer().hidden = true;
    remember();
  });

  var shown = document.getElementById('shown');
  // The filter hides roads in the panel and on the map.
  filter.addEventListener('input', function () {
    var wanted = folded(filter.value.trim());
    var k = 0;
    rows.forEach(function (r, index) {
      r.row.hidden = wanted !== '' && r.key.indexOf(wanted) < 0;
      roads[index].hidden = r.row.hidden;
      if (!r.row.hidden) ++k;
    });
    shown.textContent = wanted === '' ? '' : T.shown(k, rows.length);
    redraw();
  });

  if (outliers.length > 0) {
    var section = document.getElementById('outliers');
    var list = section.querySelector('ul');
    outliers.forEach(function (o) {
      var road = roads[o.r];
      var item = element('li');
      item.appendChild(swatch(road.colour));
      item.appendChild(document.createTextNode(road.name));
      item.appendChild(element('span', 'place',
          T.place(degrees(o.la, 'N', 'S'), degrees(o.lo, 'E', 'W'), o.v)));
      item.addEventListener('click', function () {
        select(o.r);
        map.setView([o.la, o.lo], 13);
        remember();
      });
      list.appendChild(item);
    });
    section.hidden = false;
  }

  // Hit-testing: the edges of every segment (a one-vertex segment its
  // vertex) in the cells of a grid over all vertices, made at the first
  // use. An edge is named by its first vertex; segmentOf gives its segment.
  // An edge across more than LONG cells (a jump to a far-off place) is kept
  // apart, in a list looked at every time, not in all those cells.
  var LONG = 64;
  var grid = null;
  function makeGrid() {
    var west = Infinity, east = -Infinity, north = Infinity,
        south = -Infinity;
    for (var i = 0; i < n; ++i) {
      if (U[i] < west) west = U[i];
      if (U[i] > east) east = U[i];
      if (V[i] < north) north = V[i];
      if (V[i] > south) south = V[i];
    }
    var w = Math.max(east - west, 1e-12);
    var h = Math.max(south - north, 1e-12);
    var cells = Math.max(1, Math.min(1 << 20, Math.ceil(n / 4)));
    var columns = Math.max(1, Math.min(4096,
        Math.round(Math.sqrt(cells * w / h))));
    var gridRows = Math.max(1, Math.min(4096, Math.ceil(cells / columns)));
    var segmentOf = new Uint32Array(n);
    for (var s = 0; s < segmentCount; ++s) {
      segmentOf.fill(s, segmentStart[s], segmentStart[s + 1]);
    }
    function column(u) {
      return Math.max(0, Math.min(columns - 1,
                                  Math.floor((u - west) / w * columns)));
    }
    function row(v) {
      return Math.max(0, Math.min(gridRows - 1,
                                  Math.floor((v - north) / h * gridRows)));
    }
    // Each edge's cells: the box of its two ends.
    var long = [];
    function eachCell(i, visit, first) {
      var j = i + 1 < segmentStart[segmentOf[i] + 1] ? i + 1 : i;
      var c0 = column(Math.min(U[i], U[j])), c1 = column(Math.max(U[i], U[j]));
      var r0 = row(Math.min(V[i], V[j])), r1 = row(Math.max(V[i], V[j]));
      if ((c1 - c0 + 1) * (r1 - r0 + 1) > LONG) {
        if (first) long.push(i);
        return;
      }
      for (var r = r0; r <= r1; ++r) {
        for (var c = c0; c <= c1; ++c) visit(r * columns + c);
      }
    }
    function isEdge(i) {
      var s = segmentOf[i];
      return i + 1 < segmentStart[s + 1] || segmentStart[s + 1] - i === 1 &&
             i === segmentStart[s];
    }
    var counts = new Uint32Array(columns * gridRows + 1);
    for (var e = 0; e < n; ++e) {
      if (isEdge(e)) {
        eachCell(e, function (cell) { ++counts[cell + 1]; }, true);
      }
    }
    for (var c = 1; c < counts.length; ++c) counts[c] += counts[c - 1];
    var items = new Uint32Array(counts[counts.length - 1]);
    var fill = counts.slice(0, columns * gridRows);
    for (e = 0; e < n; ++e) {
      if (isEdge(e)) {
        eachCell(e, function (cell) { items[fill[cell]++] = e; }, false);
      }
    }
    return {
      west: west, north: north, w: w, h: h, columns: columns,
      rows: gridRows, counts: counts, items: items, segmentOf: segmentOf,
      long: long, column: column, row: row
    };
  }

  // The segment under a point of the map's container: of the roads whose
  // stroke covers the point, the one drawn above; else the nearest within a
  // few pixels. {road, segment}, or null.
  var REACH = 6;
  function halfWidth(road) {
    return (road === hovered ? (road === selected ? 8 : 6) :
            road === selected ? 5 : 3) / 2 + 0.5;
  }
  function rankOf(road) {
    return road === hovered ? 3 * roads.length :
           road === selected ? 2 * roads.length : road;
  }
  function hit(containerPoint) {
    if (n === 0) return null;
    if (grid === null) grid = makeGrid();
    var scale = 256 * Math.pow(2, map.getZoom());
    var at = map.containerPointToLayerPoint(containerPoint)
                 .add(map.getPixelOrigin());
    var pu = at.x / scale, pv = at.y / scale, reach = REACH / scale;
    var top = null, topRank = -1, topDistance = Infinity;
    var near = null, nearDistance = REACH, nearRank = -1;
    // The edge from vertex i to j (of the arrays X, Y) of segment s.
    function edge(X, Y, i, j, s) {
      var ax = (X[i] - pu) * scale, ay = (Y[i] - pv) * scale;
      var bx = (X[j] - pu) * scale, by = (Y[j] - pv) * scale;
      var dx = bx - ax, dy = by - ay;
      var length2 = dx * dx + dy * dy;
      var t = length2 === 0 ? 0 :
          Math.max(0, Math.min(1, -(ax * dx + ay * dy) / length2));
      var d = Math.sqrt(Math.pow(ax + t * dx, 2) + Math.pow(ay + t * dy, 2));
      if (d > REACH) return;
      var road = roadOfSegment(s);
      if (roads[road].hidden) return;
      var rank = rankOf(road);
      if (d <= halfWidth(road) &&
          (rank > topRank || rank === topRank && d < topDistance)) {
        top = {road: road, segment: s};
        topRank = rank;
        topDistance = d;
      }
      if (d < nearDistance || d === nearDistance && rank > nearRank) {
        near = {road: road, segment: s};
        nearDistance = d;
        nearRank = rank;
      }
    }
    // An edge of the overview, unless its segment's part is drawn.
    function consider(i) {
      var s = grid.segmentOf[i];
      if (detailShown && dataParts[partOf[s]].state === 'ready') return;
      edge(U, V, i, i + 1 < segmentStart[s + 1] ? i + 1 : i, s);
    }
    var c0 = grid.column(pu - reach), c1 = grid.column(pu + reach);
    var r0 = grid.row(pv - reach), r1 = grid.row(pv + reach);
    for (var r = r0; r <= r1; ++r) {
      for (var c = c0; c <= c1; ++c) {
        var cell = r * grid.columns + c;
        for (var k = grid.counts[cell]; k < grid.counts[cell + 1]; ++k) {
          consider(grid.items[k]);
        }
      }
    }
    grid.long.forEach(consider);
    // The edges of the loaded parts near the point.
    if (detailShown) {
      dataParts.forEach(function (p) {
        if (p.state !== 'ready') return;
        for (var k = 0; k < p.segments.length; ++k) {
          var b = 4 * k;
          if (p.boxes[b] > pu + reach || p.boxes[b + 2] < pu - reach ||
              p.boxes[b + 1] > pv + reach || p.boxes[b + 3] < pv - reach) {
            continue;
          }
          var a = p.starts[k], end = p.starts[k + 1];
          if (end - a === 1) edge(p.U, p.V, a, a, p.segments[k]);
          for (var i = a; i + 1 < end; ++i) {
            edge(p.U, p.V, i, i + 1, p.segments[k]);
          }
        }
      });
    }
    return top || near;
  }
  function roadOfSegment(s) {
    var lo = 0, hi = roads.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (roads[mid].first <= s) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  // Segment s's title: the first `shared` characters of its road's
  // previous title, then the rest.
  var titles = null;
  function titleOf(s) {
    if (titles === null) {
      titles = [];
      roads.forEach(function (r) {
        var title = '';
        for (var k = r.first; k < r.end; ++k) {
          title = title.slice(0, segmentItems[k][0]) + segmentItems[k][1];
          titles.push(title);
        }
      });
      segmentItems = null;
    }
    return titles[s];
  }
  function describe(found) {
    var box = element('div', 'road-tip');
    box.appendChild(element('strong', null, roads[found.road].name));
    box.appendChild(element('span', null, titleOf(found.segment)));
    return box;
  }

  // Hover shows the road and the segment; a click keeps them in a popup and
  // picks the road in the panel.
  var tooltip = L.tooltip({direction: 'top', offset: [0, -8], opacity: 0.95});
  function hover(found) {
    var road = found ? found.road : null;
    map.getContainer().style.cursor = found ? 'pointer' : '';
    if (road !== hovered) {
      hovered = road;
      redraw();
    }
  }
  map.on('mousemove', function (e) {
    var found = hit(e.containerPoint);
    hover(found);
    if (!found) {
      map.closeTooltip(tooltip);
      return;
    }
    tooltip.setContent(describe(found));
    if (map.hasLayer(tooltip)) {
      tooltip.setLatLng(e.latlng);
    } else {
      map.openTooltip(tooltip, e.latlng);
    }
  });
  map.on('mouseout', function () {
    hover(null);
    map.closeTooltip(tooltip);
  });
  map.on('click', function (e) {
    var found = hit(e.containerPoint);
    if (!found) return;
    map.closeTooltip(tooltip);
    L.popup().setLatLng(e.latlng).setContent(describe(found)).openOn(map);
    select(found.road);
    rows[found.road].row.scrollIntoView({block: 'nearest'});
    remember();
  });

  // The first view: the road the address names, else where most roads are.
  var first = null;
  var askedRoad = asked.has('road') ? folded(asked.get('road')) : null;
  roads.forEach(function (road, index) {
    if (first === null && road.bounds && rows[index].key === askedRoad) {
      first = index;
    }
  });
  // view=LAT,LON,ZOOM, when it is three numbers in range.
  var view = (asked.get('view') || '').split(',').map(Number);
  var viewAsked = view.length === 3 && view.every(isFinite) &&
                  Math.abs(view[0]) <= 90 && Math.abs(view[1]) <= 180 &&
                  view[2] >= 0 && view[2] <= 20;
  if (first !== null) {
    selected = first;
    rows[first].row.classList.add('selected');
  }
  if (viewAsked) {
    map.setView([view[0], view[1]], Math.round(view[2]));
  } else if (first !== null) {
    showRoad(first);
  } else {
    var v = config.view;
    map.fitBounds([[v[0], v[1]], [v[2], v[3]]]);
  }
  base.addTo(map);
  drawing.addTo(map);
  map.on('moveend', remember);
  if (first !== null) rows[first].row.scrollIntoView({block: 'nearest'});
  // The canvas is drawn; the mark follows the frame that shows it.
  window.requestAnimationFrame(function () {
    document.body.setAttribute('data-roads', String(drawnRoads));
  });
})();
