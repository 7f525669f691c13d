// What the program's map pages share: the map itself, with the tile address the program passes as the
// "tiles" parameter, or a plain grid of latitudes and longitudes when there is none (no network needed).
var MapPage = {
  parameter: function (name) {
    return new URLSearchParams(window.location.search).get(name);
  },
  create: function (id, zoom) {
    if (!window.L)
      return null;
    var map = L.map(id, {worldCopyJump: true, minZoom: 1}).setView([20, 0], zoom);
    var tiles = MapPage.parameter('tiles');
    if (tiles && /^https?:\/\//.test(tiles))
      L.tileLayer(tiles, {maxZoom: 19, attribution: '&copy; map data contributors'}).addTo(map);
    MapPage.grid().addTo(map);
    return map;
  },
  grid: function () {
    var Grid = L.GridLayer.extend({
      createTile: function (coords) {
        var tile = document.createElement('canvas');
        var size = this.getTileSize();
        tile.width = size.x;
        tile.height = size.y;
        var c = tile.getContext('2d');
        c.strokeStyle = 'rgba(74, 85, 104, 0.25)';
        c.strokeRect(0.5, 0.5, size.x, size.y);
        var corner = this._map.unproject(coords.scaleBy(size), coords.z);
        c.fillStyle = 'rgba(74, 85, 104, 0.6)';
        c.font = '10px sans-serif';
        c.fillText(corner.lat.toFixed(2) + ', ' + L.Util.wrapNum(corner.lng, [-180, 180], true).toFixed(2), 4, 12);
        return tile;
      }
    });
    return new Grid({opacity: 1});
  }
};
