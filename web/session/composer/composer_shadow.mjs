// Draws the composer's drop shadow once, as the engine would blur it, into composer_shadow.png: the
// three blurred layers of --shadow-xs-border-base (the ring is a border of its own) around a box with
// corners of 8 px, cut out where the box stands. composer.css lays it around the composer as a
// nine-slice border image, so no frame blurs it again. Run: node web/session/composer/composer_shadow.mjs
import { writeFileSync } from 'node:fs'
import { deflateSync } from 'node:zlib'

const RADIUS = 8
// [offset y, blur, spread, alpha of #131010]: the shadow's layers, top first.
const LAYERS = [
  [1, 2, -1, 0x0a / 255],
  [1, 2, 0, 0x0f / 255],
  [1, 3, 0, 0x14 / 255],
]
export const PAD = 7 // how far the shadow reaches past the box
export const SLICE = PAD + RADIUS + 6 // corners hold the rounding and the blur that bends around it
const SIZE = 2 * SLICE + 2
const SUB = 8 // samples per pixel along each axis

/** Coverage (0..1 per subsample) of a rounded rectangle, sampled on the SUB grid. */
function roundedBox(x0, y0, x1, y1, r) {
  const n = SIZE * SUB
  const out = new Float64Array(n * n)
  for (let j = 0; j < n; j++) {
    const y = (j + 0.5) / SUB
    for (let i = 0; i < n; i++) {
      const x = (i + 0.5) / SUB
      if (x < x0 || x > x1 || y < y0 || y > y1) continue
      const cx = Math.min(Math.max(x, x0 + r), x1 - r)
      const cy = Math.min(Math.max(y, y0 + r), y1 - r)
      out[j * n + i] = (x - cx) ** 2 + (y - cy) ** 2 <= r * r ? 1 : 0
    }
  }
  return out
}

/** A Gaussian blur of standard deviation `sigma` px, in two passes. */
function blur(grid, sigma) {
  const n = SIZE * SUB
  const s = sigma * SUB
  const reach = Math.ceil(3 * s)
  const kernel = Array.from({ length: 2 * reach + 1 }, (_, k) => Math.exp(-((k - reach) ** 2) / (2 * s * s)))
  const total = kernel.reduce((a, b) => a + b, 0)
  const pass = (src, horizontal) => {
    const dst = new Float64Array(n * n)
    for (let j = 0; j < n; j++)
      for (let i = 0; i < n; i++) {
        let sum = 0
        for (let k = -reach; k <= reach; k++) {
          const a = horizontal ? i + k : j + k
          if (a < 0 || a >= n) continue
          sum += kernel[k + reach] * src[horizontal ? j * n + a : a * n + i]
        }
        dst[j * n + i] = sum / total
      }
    return dst
  }
  return pass(pass(grid, true), false)
}

/** Averages each pixel's SUB × SUB samples. */
function pixels(grid) {
  const n = SIZE * SUB
  const out = new Float64Array(SIZE * SIZE)
  for (let j = 0; j < n; j++) for (let i = 0; i < n; i++) out[Math.floor(j / SUB) * SIZE + Math.floor(i / SUB)] += grid[j * n + i]
  return out.map((v) => v / (SUB * SUB))
}

function png(width, height, rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
    return c >>> 0
  })
  const crc = (bytes) => {
    let c = 0xffffffff
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8)
    return (c ^ 0xffffffff) >>> 0
  }
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data])
    const out = Buffer.alloc(body.length + 8)
    out.writeUInt32BE(data.length, 0)
    body.copy(out, 4)
    out.writeUInt32BE(crc(body), body.length + 4)
    return out
  }
  const head = Buffer.alloc(13)
  head.writeUInt32BE(width, 0)
  head.writeUInt32BE(height, 4)
  head.set([8, 6, 0, 0, 0], 8)
  const rows = Buffer.alloc(height * (width * 4 + 1))
  for (let y = 0; y < height; y++) rows.set(rgba.subarray(y * width * 4, (y + 1) * width * 4), y * (width * 4 + 1) + 1)
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', head),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ])
}

const box = pixels(roundedBox(PAD, PAD, SIZE - PAD, SIZE - PAD, RADIUS))
let clear = new Float64Array(SIZE * SIZE).fill(1) // what shows through all layers
for (const [dy, blurRadius, spread, alpha] of LAYERS) {
  const r = Math.max(0, RADIUS + spread)
  const shape = roundedBox(PAD - spread, PAD - spread + dy, SIZE - PAD + spread, SIZE - PAD + spread + dy, r)
  const layer = pixels(blur(shape, blurRadius / 2))
  clear = clear.map((c, i) => c * (1 - alpha * layer[i]))
}
const rgba = new Uint8Array(SIZE * SIZE * 4)
for (let i = 0; i < SIZE * SIZE; i++) {
  rgba.set([0x13, 0x10, 0x10, Math.round(255 * (1 - clear[i]) * (1 - box[i]))], i * 4)
}
writeFileSync(new URL('./composer_shadow.png', import.meta.url), png(SIZE, SIZE, rgba))
console.log(`composer_shadow.png: ${SIZE} × ${SIZE} px, slice ${SLICE} px, reaching ${PAD} px past the box`)
