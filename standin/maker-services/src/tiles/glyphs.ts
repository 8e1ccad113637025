// Glyph ranges (signed-distance-field bitmaps in the glyphs protobuf that map renderers read) drawn
// from Debian's Noto Sans. Each range is drawn on first request and kept.
//
//   message glyph     { uint32 id = 1; bytes bitmap = 2; uint32 width = 3; uint32 height = 4;
//                       sint32 left = 5; sint32 top = 6; uint32 advance = 7; }
//   message fontstack { string name = 1; string range = 2; repeated glyph glyphs = 3; }
//   message glyphs    { repeated fontstack stacks = 1; }
import { existsSync } from 'node:fs'
import TinySDF from '@mapbox/tiny-sdf'
import { createCanvas, GlobalFonts } from '@napi-rs/canvas'
import { PbfWriter } from 'pbf'

export const FONT_STACK = 'Noto Sans Regular'
export const NOTO_SANS = '/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf'
const FAMILY = 'Korth Stand-in Noto Sans'

// The size, buffer and radius every map renderer expects of server glyphs.
const FONT_SIZE = 24
const BUFFER = 3
const RADIUS = 8

// Ranges holding Latin and Vietnamese text: Basic Latin and Latin-1, Latin Extended-A/B (ă, đ, ơ,
// ư), combining marks, Latin Extended Additional (ạ, ả, ấ, ...) and general punctuation.
const DRAWN_RANGES = new Set([0, 256, 512, 768, 7680, 8192])

export interface GlyphSource {
  /** The range's protobuf, or undefined when the font stack or range is not one this source has. */
  range(fontStack: string, start: number, end: number): Uint8Array | undefined
}

class NodeTinySDF extends TinySDF {
  // tiny-sdf draws on a DOM canvas; here the canvas comes from Skia.
  _createCanvas(size: number) {
    return createCanvas(size, size) as unknown as HTMLCanvasElement
  }
}

export function createGlyphSource(fontFile = NOTO_SANS): GlyphSource {
  if (!existsSync(fontFile)) throw new Error(`the font ${fontFile} is missing (Debian package fonts-noto-core; scripts/setup installs it)`)
  GlobalFonts.registerFromPath(fontFile, FAMILY)
  let sdf: NodeTinySDF | undefined
  // Renderers place a glyph by its top edge measured from the font's ascender line.
  let ascender = 0
  const cache = new Map<number, Uint8Array>()

  function draw(start: number): Uint8Array {
    if (!sdf) {
      sdf = new NodeTinySDF({ fontSize: FONT_SIZE, buffer: BUFFER, radius: RADIUS, cutoff: 0.25, fontFamily: FAMILY })
      const ctx = createCanvas(8, 8).getContext('2d')
      ctx.font = `${FONT_SIZE}px "${FAMILY}"`
      ascender = Math.round(ctx.measureText('A').fontBoundingBoxAscent)
    }
    const pbf = new PbfWriter()
    pbf.writeMessage(
      1,
      (_: unknown, out: PbfWriter) => {
        out.writeStringField(1, FONT_STACK)
        out.writeStringField(2, `${start}-${start + 255}`)
        if (!DRAWN_RANGES.has(start)) return
        for (let id = start; id <= start + 255; id++) {
          // Control characters and lone surrogates have no glyph.
          if (id < 32 || (id >= 127 && id < 160) || (id >= 0xd800 && id <= 0xdfff)) continue
          const g = sdf!.draw(String.fromCharCode(id))
          out.writeMessage(
            3,
            (__: unknown, o: PbfWriter) => {
              o.writeVarintField(1, id)
              const blank = g.glyphWidth === 0 || g.glyphHeight === 0
              if (!blank) o.writeBytesField(2, Buffer.from(g.data))
              o.writeVarintField(3, blank ? 0 : g.glyphWidth)
              o.writeVarintField(4, blank ? 0 : g.glyphHeight)
              o.writeSVarintField(5, Math.round(g.glyphLeft))
              o.writeSVarintField(6, Math.round(g.glyphTop) - ascender)
              o.writeVarintField(7, Math.max(0, Math.round(g.glyphAdvance)))
            },
            undefined,
          )
        }
      },
      undefined,
    )
    return pbf.finish()
  }

  return {
    range(fontStack, start, end) {
      if (fontStack !== FONT_STACK) return undefined
      if (!Number.isInteger(start) || start < 0 || start > 65280 || start % 256 !== 0 || end !== start + 255) return undefined
      let body = cache.get(start)
      if (!body) cache.set(start, (body = draw(start)))
      return body
    },
  }
}
