// Comparing two large files holds the page's thread for tens of milliseconds (about 70 ms for two
// 5,000-line files with the WebAssembly differ), so large diffs are compared in a worker, by the
// same library function the viewer would call. Where no worker runs, or it fails, the promise is
// rejected and the viewer compares the files itself, as it does for small diffs; unless the worker
// ran past its time limit, since the page would then take as long, or the files are too large for
// the page to compare whatever their difference (the view shows the new text as it is).
import type { FileContents, FileDiffMetadata, parseDiffFromFile } from '@pierre/diffs'
import { workerRequests } from '../worker_requests'

export type CompareOptions = Parameters<typeof parseDiffFromFile>[2]
export interface CompareRequest {
  id: number
  oldFile: FileContents
  newFile: FileContents
  options: CompareOptions
}
export type CompareReply = { id: number; fileDiff: FileDiffMetadata } | { id: number; error: string }

// Two 5,000-line files are compared in well under a second; a rewrite of a huge file can take minutes.
const COMPARE_LIMIT_MS = 10_000

const worker = workerRequests<CompareReply>('Diff', () => import('./compare_worker?worker'), COMPARE_LIMIT_MS)

/** The diff of two files as the viewer's own comparison makes it, computed in the worker. */
export async function compareFiles(oldFile: FileContents, newFile: FileContents, options: CompareOptions): Promise<FileDiffMetadata> {
  const running = await worker.start()
  if (!running) throw new Error('No worker to compare the files in')
  return new Promise<FileDiffMetadata>((resolve, reject) => {
    worker.send(running, (id) => ({ id, oldFile, newFile, options }) satisfies CompareRequest, {
      reply(data) {
        if ('error' in data) reject(new Error(data.error))
        else resolve(data.fileDiff)
        return true
      },
      fail: reject,
    })
  })
}
