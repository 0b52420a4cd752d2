// A map of Turkey's 81 provinces for the dashboard mock-up: each province is the area closest
// to its capital (a Voronoi cell) inside a simplified outline of the country. Provinces fill
// in shades of green one after another, each delayed by its weight, and drain together.
import { Delaunay } from "d3-delaunay";
import { PROVINCES } from "./provinces";

const WIDTH = 380;
const WEST = 25.6;
const NORTH = 42.2;
const X_SCALE = WIDTH / (44.9 - WEST);
// One degree of latitude is longer than one of longitude at Turkey's latitude.
const Y_SCALE = X_SCALE / 0.78;
const HEIGHT = Math.round((NORTH - 35.75) * Y_SCALE);

const project = (lon: number, lat: number): [number, number] => [(lon - WEST) * X_SCALE, (NORTH - lat) * Y_SCALE];

// Simplified coast and borders (longitude, latitude): Thrace, then Anatolia.
const THRACE: Array<[number, number]> = [
  [26.04, 40.73], [26.36, 41.25], [26.62, 41.72], [26.4, 41.93], [27.0, 42.07], [28.0, 41.95],
  [29.05, 41.25], [29.0, 41.02], [28.0, 40.98], [27.3, 40.7], [26.7, 40.45], [26.2, 40.05],
  [26.5, 40.6],
];
const ANATOLIA: Array<[number, number]> = [
  [29.1, 41.22], [30.2, 41.2], [31.4, 41.32], [32.3, 41.75], [33.3, 42.0], [34.9, 42.05],
  [35.15, 42.1], [36.2, 41.72], [36.35, 41.3], [37.0, 41.15], [38.0, 40.95], [39.0, 41.08],
  [40.0, 40.95], [41.0, 41.2], [41.55, 41.52], [42.5, 41.55], [43.4, 41.2], [43.7, 40.95],
  [43.55, 40.5], [43.65, 40.1], [44.45, 40.0], [44.8, 39.72], [44.4, 39.4], [44.1, 39.0],
  [44.25, 38.6], [44.5, 37.95], [44.8, 37.3], [44.2, 37.15], [43.0, 37.3], [42.35, 37.1],
  [41.0, 37.08], [40.0, 36.85], [39.0, 36.7], [38.0, 36.85], [37.0, 36.65], [36.7, 36.8],
  [36.65, 36.25], [36.4, 35.85], [35.95, 35.9], [35.8, 36.3], [36.15, 36.6], [35.6, 36.62],
  [34.7, 36.8], [34.0, 36.3], [33.5, 36.15], [32.6, 36.1], [32.0, 36.55], [31.0, 36.85],
  [30.5, 36.5], [30.3, 36.25], [29.7, 36.15], [29.0, 36.6], [28.3, 36.8], [27.4, 37.0],
  [27.2, 37.4], [27.0, 37.8], [26.35, 38.25], [26.8, 38.5], [26.8, 39.0], [26.15, 39.5],
  [26.4, 40.0], [26.7, 40.35], [27.3, 40.4], [28.0, 40.38], [29.0, 40.4], [29.4, 40.75],
  [29.0, 41.0],
];

const outlinePath = (points: Array<[number, number]>) =>
  "M" + points.map(([lon, lat]) => project(lon, lat).map((v) => v.toFixed(1)).join(",")).join("L") + "Z";
const OUTLINE = outlinePath(THRACE) + outlinePath(ANATOLIA);

// What lies outside the outline, painted over the cells in the card's colour: the cells end at
// the coast as under a clip, but a repaint of a cell's colour draws no clip mask.
const SEA = `M-1,-1H${WIDTH + 1}V${HEIGHT + 1}H-1Z` + OUTLINE;

const CELLS = (() => {
  const voronoi = Delaunay.from(PROVINCES.map((p) => project(p.lon, p.lat))).voronoi([0, 0, WIDTH, HEIGHT]);
  return PROVINCES.map((province, i) => ({ province, path: voronoi.renderCell(i) }));
})();

/** The share of the cycle at which the fill starts draining (gone by 0.88). */
export const DRAIN_AT = 0.8;

/**
 * The frame rate of the provinces' colour changes. Each change repaints the whole map, clipped
 * to the outline; a fade of under half a second reads the same at this rate.
 */
const MAP_FRAME_RATE = 10;

export function TurkeyMap({ progress }: { progress: number }) {
  const draining = progress >= DRAIN_AT;
  return (
    <svg
      className={draining ? "tr-map is-draining" : "tr-map"}
      viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
      role="img"
      aria-label="Türkiye il haritası"
      data-paced={MAP_FRAME_RATE}
    >
      <g>
        {CELLS.map(({ province, path }) => {
          const filled = !draining && progress >= province.weight / 100;
          return (
            <path
              key={province.plate}
              d={path}
              className={filled ? `tr-map__cell is-filled level-${province.level}` : "tr-map__cell"}
              data-weight={province.weight}
            >
              <title>{province.name}</title>
            </path>
          );
        })}
      </g>
      <path d={SEA} className="tr-map__sea" />
      <path d={OUTLINE} className="tr-map__outline" />
    </svg>
  );
}
