// Compares two files for the page with the diff library's own function, off the page's thread.
import { parseDiffFromFile, type FileContents } from '@pierre/diffs'
import type { CompareReply, CompareRequest } from './compare_files'

const isFile = (file: unknown): file is FileContents =>
  typeof file === 'object' && file !== null && typeof (file as FileContents).contents === 'string'

self.onmessage = ({ data }: MessageEvent<CompareRequest | undefined>) => {
  let reply: CompareReply
  const id = typeof data?.id === 'number' ? data.id : -1
  try {
    if (!isFile(data?.oldFile) || !isFile(data.newFile)) throw new Error('The request does not carry two text files')
    reply = { id, fileDiff: parseDiffFromFile(data.oldFile, data.newFile, data.options) }
  } catch (error) {
    reply = { id, error: error instanceof Error ? error.message : String(error) }
  }
  self.postMessage(reply)
}
