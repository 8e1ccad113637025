// A small made-up district around 106.6297, 10.8231 with every source layer and property the
// app's map style reads. It is computed from fixed numbers, so every run serves the same map.
//
// Parcels sit in blocks along minor streets. Two of them are fixtures the tests name:
//   - `L_PARCEL_ID`: an L-shaped parcel whose bounding-box centre lies outside it;
//   - `BORDER_PARCEL_ID`: a parcel cut in two by a tile border at zoom 17 and 18.
import type { Feature, FeatureCollection, Geometry, Position } from 'geojson'

export const AREA_CENTER: [number, number] = [106.6297, 10.8231]

/** The three tilesets and, for each, its source layers. */
export type Tileset = 'basemap' | 'main' | 'extra'
export type SyntheticArea = Record<Tileset, Record<string, FeatureCollection>>

// gid = 1000 + row × 40 + column; row 8 lies at the centre's latitude.
export const L_PARCEL_ID = 1000 + 8 * 40 + 9
export const BORDER_PARCEL_ID = 1000 + 8 * 40 + 12

// Metres to degrees at the area's latitude; the district is small enough for a flat grid.
const M_LAT = 1 / 111_320
const M_LON = 1 / (111_320 * Math.cos((AREA_CENTER[1] * Math.PI) / 180))

/** A tile border of zoom 17 (and so of 18) just east of the centre. */
const TILE_BORDER_LON = 106.63055419921875

const PARCEL_W = 20 // metres, east-west
const PARCEL_D = 30 // metres, north-south
const PARCELS_PER_BLOCK = 8
const STREET = 10
const BLOCK_COLUMNS = 5
const BLOCK_ROWS = 8

// The tile border crosses column 12 of the parcel grid (block 1, parcel 4) 7 m from its west side,
// away from the parcel's middle, where its area label goes.
const GRID_WEST = TILE_BORDER_LON - (1 * (PARCELS_PER_BLOCK * PARCEL_W + STREET) + 4 * PARCEL_W + 7) * M_LON
const GRID_SOUTH = AREA_CENTER[1] - (BLOCK_ROWS / 2) * (2 * PARCEL_D + STREET) * M_LAT

const LANDUSE = [
  'honhop',
  'public',
  'military',
  'medic',
  'podium',
  'commer',
  'hotel',
  'nghiatrang',
  'tongiao',
  'coquan',
  'culture',
  'edu',
  'metro',
  'parkinglot',
  'green',
]
const SUBPARCEL_COLOURS = ['255,193,7', '76,175,80', '33,150,243', '233,30,99']

function feature(geometry: Geometry, properties: Record<string, unknown> = {}, id?: number): Feature {
  return id === undefined ? { type: 'Feature', properties, geometry } : { type: 'Feature', id, properties, geometry }
}

const collection = (features: Feature[]): FeatureCollection => ({ type: 'FeatureCollection', features })

/** A point `east` and `north` metres from the south-west corner of the parcel grid. */
const grid = (east: number, north: number): Position => [GRID_WEST + east * M_LON, GRID_SOUTH + north * M_LAT]
/** A point `east` and `north` metres from the area's centre. */
const near = (east: number, north: number): Position => [AREA_CENTER[0] + east * M_LON, AREA_CENTER[1] + north * M_LAT]

function ring(points: Position[]): Position[][] {
  return [[...points, points[0]]]
}

function rect(west: number, south: number, east: number, north: number, at = grid): Geometry {
  return { type: 'Polygon', coordinates: ring([at(west, south), at(east, south), at(east, north), at(west, north)]) }
}

function line(points: [number, number][], at = near): Geometry {
  return { type: 'LineString', coordinates: points.map(([e, n]) => at(e, n)) }
}

const point = (east: number, north: number, at = near): Geometry => ({ type: 'Point', coordinates: at(east, north) })

interface Parcel {
  gid: number
  /** Outline of the whole parcel. */
  shape: Geometry
  /** Sub-parcels: their ids and outlines. */
  parts: { id: number; shape: Geometry }[]
  /** Where its house number goes (the street side). */
  front: Position
  houseNumber: string
}

/** Metres of the grid cell of parcel column `col` and parcel row `row`. */
function cell(col: number, row: number) {
  const block = Math.floor(col / PARCELS_PER_BLOCK)
  const west = block * (PARCELS_PER_BLOCK * PARCEL_W + STREET) + (col % PARCELS_PER_BLOCK) * PARCEL_W
  const blockRow = Math.floor(row / 2)
  const south = blockRow * (2 * PARCEL_D + STREET) + (row % 2) * PARCEL_D
  return { west, south, east: west + PARCEL_W, north: south + PARCEL_D }
}

function parcelGrid(): Parcel[] {
  const columns = BLOCK_COLUMNS * PARCELS_PER_BLOCK
  const parcels: Parcel[] = []
  for (let row = 0; row < BLOCK_ROWS * 2; row++) {
    for (let col = 0; col < columns; col++) {
      const gid = 1000 + row * columns + col
      const c = cell(col, row)
      // Even rows face the street to the south, odd rows the street to the north.
      const front = grid((c.west + c.east) / 2, row % 2 === 0 ? c.south + 3 : c.north - 3)
      const houseNumber = `${2 * (col % PARCELS_PER_BLOCK) + 2 + (row % 2)}${gid % 9 === 0 ? 'A' : ''}`
      if (gid === L_PARCEL_ID) {
        // Arms 6 m wide along the west and south sides; the notch is a parcel of its own below.
        const arm = 6
        const l: Geometry = {
          type: 'Polygon',
          coordinates: ring([
            grid(c.west, c.south),
            grid(c.east, c.south),
            grid(c.east, c.south + arm),
            grid(c.west + arm, c.south + arm),
            grid(c.west + arm, c.north),
            grid(c.west, c.north),
          ]),
        }
        parcels.push({ gid, shape: l, parts: [{ id: gid * 10, shape: l }], front, houseNumber })
        const notchGid = 9000 + gid
        const notch = rect(c.west + arm, c.south + arm, c.east, c.north)
        parcels.push({
          gid: notchGid,
          shape: notch,
          parts: [{ id: notchGid * 10, shape: notch }],
          front: grid(c.west + 13, c.north - 3),
          houseNumber: `${houseNumber}B`,
        })
        continue
      }
      const shape = rect(c.west, c.south, c.east, c.north)
      let parts: Parcel['parts']
      if (gid !== BORDER_PARCEL_ID && gid % 7 === 3) {
        // Front and back halves.
        const mid = c.south + PARCEL_D / 2
        parts = [
          { id: gid * 10, shape: rect(c.west, c.south, c.east, mid) },
          { id: gid * 10 + 1, shape: rect(c.west, mid, c.east, c.north) },
        ]
      } else if (gid !== BORDER_PARCEL_ID && gid % 11 === 5) {
        // Three strips side by side.
        const w = PARCEL_W / 3
        parts = [0, 1, 2].map((k) => ({ id: gid * 10 + k, shape: rect(c.west + k * w, c.south, c.west + (k + 1) * w, c.north) }))
      } else {
        parts = [{ id: gid * 10, shape }]
      }
      parcels.push({ gid, shape, parts, front, houseNumber })
    }
  }
  return parcels
}

function subparcelColour(id: number): string | undefined {
  return id % 3 === 2 ? undefined : SUBPARCEL_COLOURS[id % SUBPARCEL_COLOURS.length]
}

function parcelLayers(parcels: Parcel[]) {
  const main = {
    parcels: parcels.map((p) => feature(p.shape, { id: p.gid, so_thua: p.gid % 1000, dien_tich: PARCEL_W * PARCEL_D })),
    addresses: parcels.map((p) => feature({ type: 'Point', coordinates: p.front }, { housenumber: p.houseNumber })),
    // A house footprint inset 2 m inside every other parcel.
    constructions: parcels
      .filter((p) => p.gid % 2 === 0 && p.gid < 9000)
      .map((p) => {
        const c = cell(
          (p.gid - 1000) % (BLOCK_COLUMNS * PARCELS_PER_BLOCK),
          Math.floor((p.gid - 1000) / (BLOCK_COLUMNS * PARCELS_PER_BLOCK)),
        )
        return feature(rect(c.west + 2, c.south + 2, c.east - 2, c.north - 2), { id: p.gid })
      }),
  }
  const extra = {
    subparcels: parcels.flatMap((p) =>
      p.parts.map((part) => {
        const rgb = subparcelColour(part.id)
        return feature(part.shape, rgb ? { gid: p.gid, rgbcolor: rgb } : { gid: p.gid }, part.id)
      }),
    ),
    parcels: parcels.map((p) => feature(p.shape, { gid: p.gid }, p.gid)),
  }
  return { main, extra }
}

/** Extent of the parcel grid in metres from its south-west corner. */
const GRID_WIDTH = BLOCK_COLUMNS * (PARCELS_PER_BLOCK * PARCEL_W + STREET) - STREET
const GRID_HEIGHT = BLOCK_ROWS * (2 * PARCEL_D + STREET) - STREET

function streets() {
  const features: Feature[] = []
  // Minor streets between the block rows and columns, named like the alleys they are.
  for (let r = 0; r <= BLOCK_ROWS; r++) {
    const north = r * (2 * PARCEL_D + STREET) - STREET / 2
    features.push(
      feature(
        line(
          [
            [-20, north],
            [GRID_WIDTH + 20, north],
          ],
          grid,
        ),
        { class: 'minor', name: `Hẻm ${100 + r * 2}` },
      ),
    )
  }
  for (let b = 1; b < BLOCK_COLUMNS; b++) {
    const east = b * (PARCELS_PER_BLOCK * PARCEL_W + STREET) - STREET / 2
    features.push(
      feature(
        line(
          [
            [east, -20],
            [east, GRID_HEIGHT + 20],
          ],
          grid,
        ),
        { class: 'service', name: `Hẻm ${200 + b}` },
      ),
    )
  }
  return features
}

function roads(): Feature[] {
  const named = (cls: string, name: string, points: [number, number][]) => feature(line(points), { class: cls, name })
  return [
    named('trunk', 'Đường Cộng Hòa', [
      [-4000, 900],
      [-1500, 850],
      [0, 820],
      [2500, 760],
      [4000, 700],
    ]),
    named('primary', 'Đường Trường Chinh', [
      [-3500, -3200],
      [-1400, -1000],
      [-600, 820],
      [300, 3200],
    ]),
    named('secondary', 'Đường Hoàng Văn Thụ', [
      [-4000, -700],
      [0, -650],
      [4000, -560],
    ]),
    named('tertiary', 'Đường Lê Văn Sỹ', [
      [900, -3500],
      [950, -700],
      [1050, 820],
      [1200, 3500],
    ]),
    named('motorway', 'Xa lộ Đông Tây', [
      [-4000, -2500],
      [4000, -2300],
    ]),
    named('path', 'Lối đi công viên', [
      [-1500, -1900],
      [-1300, -1700],
      [-1100, -1800],
    ]),
    named('track', 'Đường mòn', [
      [1700, 1700],
      [1900, 2000],
      [2100, 2050],
    ]),
  ]
}

function basemap(): Record<string, FeatureCollection> {
  const roadLines = [...roads(), ...streets()]
  const bridge = feature(rect(-120, -1310, -80, -1260, near), { class: 'primary', brunnel: 'bridge' })
  return {
    landcover: collection([
      feature(rect(-1700, -2000, -1000, -1500, near), { class: 'grass' }),
      feature(rect(1500, 1500, 2300, 2200, near), { class: 'grass' }),
      feature(rect(2500, -1800, 3000, -1300, near), { class: 'wood' }),
    ]),
    transportation: collection([...roadLines.map((f) => feature(f.geometry, { class: f.properties!.class })), bridge]),
    transportation_name: collection(roadLines.map((f) => feature(f.geometry, { name: f.properties!.name, class: f.properties!.class }))),
    place: collection([
      feature(point(1800, 2600), { class: 'city', name: 'Thành phố Hồ Chí Minh' }),
      feature(point(-700, 400), { class: 'suburb', name: 'Tân Bình' }),
      feature(point(1600, -900), { class: 'suburb', name: 'Phú Nhuận' }),
      feature(point(-2500, -2000), { class: 'quarter', name: 'Phường 13' }),
      feature(point(0, -3000), { class: 'districts', name: 'Quận 3' }),
    ]),
    water: collection([
      // The canal south of the parcels, drawn as a band.
      feature(
        {
          type: 'Polygon',
          coordinates: ring([
            near(-4000, -1300),
            near(-1000, -1250),
            near(1000, -1350),
            near(4000, -1300),
            near(4000, -1270),
            near(1000, -1320),
            near(-1000, -1220),
            near(-4000, -1270),
          ]),
        },
        { intermittent: 0, class: 'river' },
      ),
      feature(rect(-1500, -1850, -1350, -1750, near), { intermittent: 1, class: 'pond' }),
    ]),
    boundary: collection([
      feature(
        line([
          [-3000, -3500],
          [-2600, 0],
          [-3100, 3500],
        ]),
        { admin_level: 8 },
      ),
      feature(
        line([
          [3000, -3500],
          [2500, 0],
          [3200, 3500],
        ]),
        { admin_level: 6 },
      ),
      feature(
        line([
          [-4000, 4000],
          [4000, 4100],
        ]),
        { admin_level: 2 },
      ),
    ]),
    poi: collection([
      feature(point(350, -450), { rank: 1, name: 'Chợ Phạm Văn Hai' }),
      feature(point(-900, -300), { rank: 1, name: 'Bệnh viện Thống Nhất' }),
      feature(point(200, 300), { rank: 2, name: 'Cà phê góc phố' }),
    ]),
    aerodrome_label: collection([feature(point(2400, -500), { name: 'Sân bay Tân Sơn Nhất', iata: 'SGN' })]),
  }
}

function metro() {
  const lines = [
    {
      color: '#e4003a',
      name: 'Tuyến số 2',
      path: [
        [-4000, -300],
        [-1800, -200],
        [-300, 120],
        [1200, 300],
        [4000, 650],
      ] as [number, number][],
    },
    {
      color: '#0066b3',
      name: 'Tuyến số 5',
      path: [
        [-2200, -4000],
        [-1600, -1500],
        [-300, 120],
        [600, 1800],
        [1000, 4000],
      ] as [number, number][],
    },
  ]
  const stations = [
    { at: [-1800, -200], color: '#e4003a', name: 'Bà Quẹo' },
    { at: [-300, 120], color: '#e4003a', name: 'Phạm Văn Bạch' },
    { at: [1200, 300], color: '#e4003a', name: 'Tân Bình' },
    { at: [-1600, -1500], color: '#0066b3', name: 'Lăng Cha Cả' },
    { at: [600, 1800], color: '#0066b3', name: 'Hoàng Văn Thụ' },
  ] as const
  return {
    lines: collection(lines.map((l) => feature(line(l.path), { color: l.color, TenTuyen: l.name }))),
    stations: collection(stations.map((s) => feature(point(s.at[0], s.at[1]), { color: s.color, name: s.name }))),
  }
}

function landuse(): Feature[] {
  // A patchwork of 400 m squares over 6 km with every land-use class; some squares stay empty.
  const features: Feature[] = []
  const size = 400
  for (let i = -8; i < 8; i++) {
    for (let j = -8; j < 8; j++) {
      if ((i * 7 + j * 3) % 5 === 0) continue
      const cls = LANDUSE[(((i * 5 + j) % LANDUSE.length) + LANDUSE.length) % LANDUSE.length]
      features.push(feature(rect(i * size + 20, j * size + 20, (i + 1) * size - 20, (j + 1) * size - 20, near), { landuse: cls }))
    }
  }
  return features
}

function planningLines() {
  // Planning limits on both sides of the block row at the centre, and a planned road bed further north.
  const row = 2 * PARCEL_D + STREET
  const senior = feature(
    line(
      [
        [-10, 4 * row - 3],
        [GRID_WIDTH + 10, 4 * row - 3],
      ],
      grid,
    ),
    { class: 'senior' },
  )
  const junior = feature(
    line(
      [
        [-10, 4 * row + 2 * PARCEL_D + 3],
        [GRID_WIDTH + 10, 4 * row + 2 * PARCEL_D + 3],
      ],
      grid,
    ),
    { class: 'junior' },
  )
  const roadBed = feature(
    line(
      [
        [-10, 6 * row + 20],
        [GRID_WIDTH + 10, 6 * row + 28],
      ],
      grid,
    ),
    { name: 'Lòng đường quy hoạch' },
  )
  return { logioi: collection([senior, junior]), longduong: collection([roadBed]) }
}

export function syntheticArea(): SyntheticArea {
  const parcels = parcelGrid()
  const { main, extra } = parcelLayers(parcels)
  const planning = planningLines()
  return {
    basemap: basemap(),
    main: {
      landuse: collection(landuse()),
      logioi: planning.logioi,
      longduong: planning.longduong,
      ...metro(),
      parcels: collection(main.parcels),
      constructions: collection(main.constructions),
      addresses: collection(main.addresses),
    },
    extra: {
      subparcels: collection(extra.subparcels),
      parcels: collection(extra.parcels),
    },
  }
}
