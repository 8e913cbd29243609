// The map page: decodes the embedded roads, draws them on a canvas over the
// chosen base map and fills the panel. Text from the track files (names,
// titles) reaches the document only as text nodes. When everything is
// drawn, <body> gets data-roads: the number of roads with a vertex.
//
// The address may say what to show: #base=KEY picks the base map (std,
// pale, custom, none) and road=NAME (URL-encoded) a road, as in
// page.html#base=none&road=Ekimae. Choosing either on the page updates it.
(function () {
  'use strict';

  function embedded(id) {
    return JSON.parse(document.getElementById(id).textContent);
  }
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

  var config = embedded('road2trk-config');
  var roads = embedded('road2trk-roads');
  var outliers = embedded('road2trk-outliers');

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

  // The roads: positions in 1e-7 degree, each a difference from the road's
  // previous vertex.
  var renderer = L.canvas({padding: 0.3, tolerance: 3});
  var lines = L.featureGroup();
  var roadBounds = [];
  var roadLayers = [];
  var segmentCount = 0;
  var drawnRoads = 0;
  roads.forEach(function (road, index) {
    var lat = 0;
    var lon = 0;
    var south = Infinity;
    var north = -Infinity;
    var west = Infinity;
    var east = -Infinity;
    road.s.forEach(function (segment) {
      var deltas = segment[1];
      var points = new Array(deltas.length / 2);
      for (var i = 0; i < deltas.length; i += 2) {
        lat += deltas[i];
        lon += deltas[i + 1];
        var y = lat / 1e7;
        var x = lon / 1e7;
        points[i / 2] = [y, x];
        if (y < south) south = y;
        if (y > north) north = y;
        if (x < west) west = x;
        if (x > east) east = x;
      }
      ++segmentCount;
      if (points.length === 0) return;
      var style = {renderer: renderer, color: road.c, opacity: 1};
      var layer;
      if (points.length === 1) {
        style.radius = 3;
        style.weight = 1;
        style.fillOpacity = 1;
        layer = L.circleMarker(points[0], style);
      } else {
        style.weight = 3;
        layer = L.polyline(points, style);
      }
      layer.roadIndex = index;
      layer.segmentTitle = segment[0];
      layer.restWeight = style.weight;
      lines.addLayer(layer);
      (roadLayers[index] = roadLayers[index] || []).push(layer);
    });
    if (south <= north) {
      roadBounds[index] = L.latLngBounds([south, west], [north, east]);
      ++drawnRoads;
    }
  });

  // The panel.
  var summary = roads.length === 1 ? '1 road, ' : count(roads.length) + ' roads, ';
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
    name.appendChild(swatch(road.c));
    name.appendChild(document.createTextNode(road.n));
    row.appendChild(name);
    row.appendChild(element('td', 'count', count(road.s.length)));
    row.appendChild(element('td', 'count', count(road.v)));
    if (roadBounds[index]) {
      row.addEventListener('click', function () {
        select(index);
        showRoad(index);
        remember();
      });
    } else {
      row.className = 'empty';
    }
    body.appendChild(row);
    rows.push({row: row, key: road.n.toLowerCase()});
  });
  // The chosen road: marked in the panel, drawn above the others and wider.
  function select(index) {
    if (selected !== null) {
      rows[selected].row.classList.remove('selected');
      (roadLayers[selected] || []).forEach(function (layer) {
        layer.restWeight -= 2;
        layer.setStyle({weight: layer.restWeight});
      });
    }
    selected = index;
    rows[index].row.classList.add('selected');
    (roadLayers[index] || []).forEach(function (layer) {
      layer.restWeight += 2;
      layer.setStyle({weight: layer.restWeight});
      layer.bringToFront();
    });
  }
  function showRoad(index) {
    map.fitBounds(roadBounds[index], {padding: [24, 24], maxZoom: 17});
  }
  // The base map and the chosen road go into the address.
  function remember() {
    var state = new URLSearchParams();
    state.set('base', base.baseKey);
    if (selected !== null) state.set('road', roads[selected].n);
    window.history.replaceState(null, '', '#' + state.toString());
  }
  map.on('baselayerchange', function (e) {
    base = e.layer;
    remember();
  });

  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');
  function applyFilter() {
    var wanted = filter.value.trim().toLowerCase();
    var n = 0;
    rows.forEach(function (r) {
      r.row.hidden = wanted !== '' && r.key.indexOf(wanted) < 0;
      if (!r.row.hidden) ++n;
    });
    shown.textContent = wanted === '' ? '' :
        count(n) + ' of ' + count(rows.length) + ' roads';
  }
  filter.addEventListener('input', applyFilter);

  if (outliers.length > 0) {
    var section = document.getElementById('outliers');
    var list = section.querySelector('ul');
    outliers.forEach(function (o) {
      var road = roads[o.r];
      var item = element('li');
      item.appendChild(swatch(road.c));
      item.appendChild(document.createTextNode(road.n));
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

  // Hover shows the road and the segment; a click keeps it in a popup and
  // picks the road in the panel.
  function describe(layer) {
    var box = element('div', 'road-tip');
    box.appendChild(element('strong', null, roads[layer.roadIndex].n));
    box.appendChild(element('span', null, layer.segmentTitle));
    return box;
  }
  var tooltip = L.tooltip({direction: 'top', offset: [0, -8], opacity: 0.95});
  var highlighted = null;
  function highlight(layer) {
    if (highlighted) highlighted.setStyle({weight: highlighted.restWeight});
    highlighted = layer;
    if (layer) layer.setStyle({weight: layer.restWeight + 3});
  }
  lines.on('mouseover', function (e) {
    highlight(e.layer);
    tooltip.setContent(describe(e.layer));
    map.openTooltip(tooltip, e.latlng);
  });
  lines.on('mousemove', function (e) {
    tooltip.setLatLng(e.latlng);
  });
  lines.on('mouseout', function () {
    highlight(null);
    map.closeTooltip(tooltip);
  });
  lines.on('click', function (e) {
    map.closeTooltip(tooltip);
    L.popup().setLatLng(e.latlng).setContent(describe(e.layer)).openOn(map);
    select(e.layer.roadIndex);
    rows[e.layer.roadIndex].row.scrollIntoView({block: 'nearest'});
    remember();
  });

  // The first view: the road the address names, else where most roads are.
  var first = null;
  roads.forEach(function (road, index) {
    if (first === null && roadBounds[index] && road.n === asked.get('road')) {
      first = index;
    }
  });
  if (first !== null) {
    showRoad(first);
  } else {
    var v = config.view;
    map.fitBounds([[v[0], v[1]], [v[2], v[3]]]);
  }
  lines.addTo(map);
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
