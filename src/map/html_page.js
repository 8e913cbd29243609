// The map page: decodes the embedded roads, draws them on a canvas over the
// chosen base map and fills the panel. Text from the track files (names,
// titles) reaches the document only as text nodes. When everything is
// drawn, <body> gets data-roads: the number of roads with a vertex.
//
// The address may say what to show: base=KEY picks the base map (std, pale,
// custom, none) and road=NAME (URL-encoded) a road, as in
// page.html#base=none&road=Ekimae. Choosing either on the page updates it.
(function () {
  'use strict';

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
  function count(n) {
    return n.toLocaleString('en-US');
  }
  // The embedded data, parsed once; each element then leaves the document,
  // which keeps the page's memory to the drawing and its DOM to what it
  // shows.
  function parsed(holder) {
    var value = JSON.parse(holder.textContent);
    holder.remove();
    return value;
  }

  var config = parsed(document.getElementById('road2trk-config'));
  var outliers = parsed(document.getElementById('road2trk-outliers'));

  // The roads, in parts of a few hundred kilobytes (a browser reads many
  // small elements far faster than one large one). A part that starts a
  // road has its name and colour; "v", its vertices in the track file,
  // closes it. Each segment is [shared, rest, numbers]: its title is the
  // first `shared` characters of the road's previous title and `rest`; the
  // numbers are positions in 1e-7 degree, latitude then longitude, each a
  // difference from the road's previous vertex.
  var roads = [];
  var segmentCount = 0;
  var road = null;
  var holders = document.querySelectorAll('script.road2trk-roads');
  Array.prototype.forEach.call(holders, function (holder) {
    var part = parsed(holder);
    if (part.n !== undefined) {
      road = {
        name: part.n, colour: part.c, vertices: 0, segments: [],
        lat: 0, lon: 0, title: '',
        south: Infinity, north: -Infinity, west: Infinity, east: -Infinity
      };
      roads.push(road);
    }
    part.s.forEach(function (segment) {
      road.title = road.title.slice(0, segment[0]) + segment[1];
      var numbers = segment[2];
      var points = new Array(numbers.length / 2);
      for (var i = 0; i < numbers.length; i += 2) {
        road.lat += numbers[i];
        road.lon += numbers[i + 1];
        var y = road.lat / 1e7;
        var x = road.lon / 1e7;
        points[i / 2] = [y, x];
        if (y < road.south) road.south = y;
        if (y > road.north) road.north = y;
        if (x < road.west) road.west = x;
        if (x > road.east) road.east = x;
      }
      road.segments.push({title: road.title, points: points});
      ++segmentCount;
    });
    if (part.v !== undefined) road.vertices = part.v;
  });

  var map = L.map('map', {preferCanvas: true, maxZoom: 20});
  var asked = new URLSearchParams(window.location.hash.slice(1));

  // Base maps: the tiles, then none.
  var baseLayers = {};
  var byKey = {};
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
    baseLayers[escapeHtml(t.name)] = layer;
    byKey[t.key] = layer;
  });
  var none = L.layerGroup();
  none.baseKey = 'none';
  baseLayers.None = none;
  byKey.none = none;
  var base = byKey[asked.get('base')] || byKey[config.tiles[0].key];
  base.addTo(map);
  L.control.layers(baseLayers, null, {collapsed: false}).addTo(map);
  L.control.scale({imperial: false, maxWidth: 160}).addTo(map);

  // Each road one polyline of its segments; a segment of one vertex a dot.
  var renderer = L.canvas({padding: 0.3, tolerance: 3});
  var drawing = L.featureGroup();
  var drawnRoads = 0;
  roads.forEach(function (road, index) {
    road.layers = [];
    var lines = [];
    road.segments.forEach(function (segment) {
      if (segment.points.length > 1) {
        lines.push(segment.points);
      } else if (segment.points.length === 1) {
        var dot = L.circleMarker(segment.points[0], {
          renderer: renderer, color: road.colour, opacity: 1, weight: 1,
          fillOpacity: 1, radius: 3
        });
        dot.segment = segment;
        road.layers.push(dot);
      }
    });
    if (lines.length > 0) {
      road.layers.unshift(L.polyline(lines, {
        renderer: renderer, color: road.colour, opacity: 1, weight: 3
      }));
    }
    road.layers.forEach(function (layer) {
      layer.roadIndex = index;
      layer.restWeight = layer.options.weight;
      drawing.addLayer(layer);
    });
    if (road.south <= road.north) {
      road.bounds = L.latLngBounds([road.south, road.west],
                                   [road.north, road.east]);
      ++drawnRoads;
    }
  });

  // The panel.
  var summary = roads.length === 1 ? '1 road, ' :
                count(roads.length) + ' roads, ';
  summary += count(segmentCount) + ' segments, ' + count(config.vertices) +
             ' vertices';
  document.getElementById('summary').textContent = summary;
  if (config.tolerance !== null) {
    var thinning = document.getElementById('thinning');
    thinning.textContent =
        'Thinned for the page to ' + count(config.kept) + ' vertices ' +
        '(Douglas\u2013Peucker, tolerance ' + config.tolerance.toFixed(2) +
        ' m); the ends of every segment are kept.';
    thinning.hidden = false;
  }

  var rows = [];
  var selected = null;
  var body = document.querySelector('#roads tbody');
  roads.forEach(function (road, index) {
    var row = element('tr');
    var name = element('td', 'name');
    name.appendChild(swatch(road.colour));
    name.appendChild(document.createTextNode(road.name));
    row.appendChild(name);
    row.appendChild(element('td', 'count', count(road.segments.length)));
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
    body.appendChild(row);
    rows.push({row: row, key: road.name.toLowerCase()});
  });

  // The chosen road: marked in the panel, drawn above the others and wider.
  function select(index) {
    if (selected !== null) {
      rows[selected].row.classList.remove('selected');
      roads[selected].layers.forEach(function (layer) {
        layer.restWeight -= 2;
        layer.setStyle({weight: layer.restWeight});
      });
    }
    selected = index;
    rows[index].row.classList.add('selected');
    roads[index].layers.forEach(function (layer) {
      layer.restWeight += 2;
      layer.setStyle({weight: layer.restWeight});
      layer.bringToFront();
    });
  }
  function showRoad(index) {
    map.fitBounds(roads[index].bounds, {padding: [24, 24], maxZoom: 17});
  }
  // The base map and the chosen road go into the address.
  function remember() {
    var state = new URLSearchParams();
    state.set('base', base.baseKey);
    if (selected !== null) state.set('road', roads[selected].name);
    window.history.replaceState(null, '', '#' + state.toString());
  }
  map.on('baselayerchange', function (e) {
    base = e.layer;
    remember();
  });

  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');
  filter.addEventListener('input', function () {
    var wanted = filter.value.trim().toLowerCase();
    var n = 0;
    rows.forEach(function (r) {
      r.row.hidden = wanted !== '' && r.key.indexOf(wanted) < 0;
      if (!r.row.hidden) ++n;
    });
    shown.textContent = wanted === '' ? '' :
        count(n) + ' of ' + count(rows.length) + ' roads';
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
          degrees(o.la, 'N', 'S') + ' ' + degrees(o.lo, 'E', 'W') + ', ' +
          count(o.v) + (o.v === 1 ? ' vertex' : ' vertices')));
      item.addEventListener('click', function () {
        select(o.r);
        map.setView([o.la, o.lo], 13);
        remember();
      });
      list.appendChild(item);
    });
    section.hidden = false;
  }

  // The segment of a road's layer nearest a position: the nearest edge in
  // pixels at the map's zoom (a road's projected vertices are kept for the
  // zoom they were made at).
  function segmentAt(layer, latlng) {
    if (layer.segment) return layer.segment;
    var road = roads[layer.roadIndex];
    var zoom = map.getZoom();
    if (road.projectedZoom !== zoom) {
      road.projected = road.segments.map(function (segment) {
        return segment.points.map(function (p) {
          return map.project(p, zoom);
        });
      });
      road.projectedZoom = zoom;
    }
    var at = map.project(latlng, zoom);
    var best = null;
    var bestDistance = Infinity;
    road.projected.forEach(function (points, s) {
      for (var i = 1; i < points.length; ++i) {
        var d = L.LineUtil.pointToSegmentDistance(at, points[i - 1], points[i]);
        if (d < bestDistance) {
          bestDistance = d;
          best = road.segments[s];
        }
      }
    });
    return best;
  }
  function describe(layer, latlng) {
    var box = element('div', 'road-tip');
    box.appendChild(element('strong', null, roads[layer.roadIndex].name));
    var segment = segmentAt(layer, latlng);
    if (segment) box.appendChild(element('span', null, segment.title));
    return box;
  }

  // Hover shows the road and the segment; a click keeps them in a popup and
  // picks the road in the panel.
  var tooltip = L.tooltip({direction: 'top', offset: [0, -8], opacity: 0.95});
  var highlighted = null;
  function highlight(layer) {
    if (highlighted) highlighted.setStyle({weight: highlighted.restWeight});
    highlighted = layer;
    if (layer) layer.setStyle({weight: layer.restWeight + 3});
  }
  drawing.on('mouseover', function (e) {
    highlight(e.layer);
    tooltip.setContent(describe(e.layer, e.latlng));
    map.openTooltip(tooltip, e.latlng);
  });
  drawing.on('mousemove', function (e) {
    tooltip.setContent(describe(e.layer, e.latlng));
    tooltip.setLatLng(e.latlng);
  });
  drawing.on('mouseout', function () {
    highlight(null);
    map.closeTooltip(tooltip);
  });
  drawing.on('click', function (e) {
    map.closeTooltip(tooltip);
    L.popup().setLatLng(e.latlng).setContent(describe(e.layer, e.latlng))
        .openOn(map);
    select(e.layer.roadIndex);
    rows[e.layer.roadIndex].row.scrollIntoView({block: 'nearest'});
    remember();
  });

  // The first view: the road the address names, else where most roads are.
  var first = null;
  roads.forEach(function (road, index) {
    if (first === null && road.bounds && road.name === asked.get('road')) {
      first = index;
    }
  });
  if (first !== null) {
    showRoad(first);
  } else {
    var v = config.view;
    map.fitBounds([[v[0], v[1]], [v[2], v[3]]]);
  }
  drawing.addTo(map);
  if (first !== null) {
    select(first);
    rows[first].row.scrollIntoView({block: 'nearest'});
  }
  // The canvas draws at the next frame; the mark follows it.
  window.requestAnimationFrame(function () {
    window.requestAnimationFrame(function () {
      document.body.setAttribute('data-roads', String(drawnRoads));
    });
  });
})();
