// What may be attached to a prompt and how a file becomes an image part of the draft.
import type { ImagePart } from '../prompt_types'

export const acceptedImageTypes = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'] as const
export const acceptedFileTypes = [...acceptedImageTypes, 'application/pdf'] as const
export const imageExtensions = ['.png', '.jpg', '.jpeg', '.gif', '.webp'] as const
export const dataFileExtensions = ['.csv', '.xlsx', '.xls', '.json', '.parquet'] as const

/**
 * Attachments travel whole as data URLs in the draft, the stored draft and the request; a larger
 * file is refused before it is read rather than held in memory several times over.
 */
export const MAX_ATTACHMENT_BYTES = 20 * 1024 * 1024

export function isAcceptedType(mime: string): boolean {
  return (acceptedFileTypes as readonly string[]).includes(mime)
}

export function mimeFromExtension(extension: string): string {
  switch (extension) {
    case '.png':
      return 'image/png'
    case '.jpg':
    case '.jpeg':
      return 'image/jpeg'
    case '.gif':
      return 'image/gif'
    case '.webp':
      return 'image/webp'
    default:
      return 'application/octet-stream'
  }
}

/** The name after the last "/" or "\" of a path, or "image" when nothing follows it. */
export function fileNameFromPath(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'))
  return path.slice(cut + 1) || 'image'
}

export type DroppedPath = { kind: 'image'; mime: string; filename: string } | { kind: 'data' }

/** How a path dropped from the desktop is taken: an image to read, a data file to name, or nothing. */
export function classifyDroppedPath(path: string): DroppedPath | undefined {
  const lower = path.toLowerCase()
  const image = imageExtensions.find((extension) => lower.endsWith(extension))
  if (image) return { kind: 'image', mime: mimeFromExtension(image), filename: fileNameFromPath(path) }
  if (dataFileExtensions.some((extension) => lower.endsWith(extension))) return { kind: 'data' }
  return undefined
}

/** The number of bytes a standard Base64 text decodes to. */
export function base64Bytes(text: string): number {
  const padding = text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0
  return Math.floor((text.length * 3) / 4) - padding
}

export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(String(reader.result))
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'))
    reader.readAsDataURL(file)
  })
}

export function imagePart(filename: string, mime: string, dataUrl: string): ImagePart {
  return { type: 'image', id: crypto.randomUUID(), filename, mime, dataUrl }
}

export const tooLargeToast = (name: string) => ({
  title: 'Attachment too large',
  description: `"${name}" is larger than 20 MB. Attach a smaller file.`,
})

/**
 * The images this engine's own paste hands over: it offers a copied image to the page only as
 * markup, `<img>` elements whose source is a blob URL it made of the clipboard's data. Any other
 * source is left alone, so that nothing named by pasted markup is ever fetched.
 */
export function pastedImageUrls(html: string): string[] {
  const parsed = new DOMParser().parseFromString(html, 'text/html')
  return Array.from(parsed.images, (image) => image.getAttribute('src') ?? '').filter((src) => src.startsWith('blob:'))
}

/** "image" with the extension of its type, as a pasted image has no name of its own. */
export function pastedImageName(mime: string): string {
  return `image${imageExtensions.find((extension) => mimeFromExtension(extension) === mime) ?? ''}`
}
