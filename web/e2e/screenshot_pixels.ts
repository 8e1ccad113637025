// Reading a screenshot's pixels: the page decodes the PNG into a canvas, so no image library is needed.
import { readFileSync } from 'node:fs'
import type { WebDriver } from 'selenium-webdriver'

/**
 * Runs `body` (the test's own script text) in the page with `context`, a 2D canvas holding the
 * screenshot, and `args`; its `return` value comes back (-1 when the image cannot be decoded).
 */
export function readScreenshot<T>(driver: WebDriver, png: string, body: string, ...args: unknown[]): Promise<T | -1> {
  return driver.executeAsyncScript<T | -1>(
    `const [data, args, done] = arguments
     const image = new Image()
     image.onload = () => {
       const canvas = document.createElement('canvas')
       canvas.width = image.width
       canvas.height = image.height
       const context = canvas.getContext('2d')
       context.drawImage(image, 0, 0)
       done(((context, args) => {
         ${body}
       })(context, args))
     }
     image.onerror = () => done(-1)
     image.src = 'data:image/png;base64,' + data`,
    readFileSync(png).toString('base64'),
    args,
  )
}

/** The colours (channels in 0..1) of the screenshot's pixels at the points. */
export async function pixelsAt(driver: WebDriver, png: string, points: [number, number][]) {
  const found = await readScreenshot<[number, number, number][]>(
    driver,
    png,
    `return args[0].map(([x, y]) => [...context.getImageData(x, y, 1, 1).data].slice(0, 3))`,
    points,
  )
  if (found === -1) throw new Error(`${png} could not be decoded`)
  return found.map(([r, g, b]) => ({ r: r / 255, g: g / 255, b: b / 255, a: 1 }))
}
