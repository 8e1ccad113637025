// The release stand-in's answers for what is and is not published: the updater reads a 204 for a
// manifest never published as "no update", anything else missing stays a 404.
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import { join } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { startReleaseServer } from './release_server.ts'

describe('release stand-in', () => {
  const root = mkdtempSync(join(os.tmpdir(), 'korth-releases-'))
  let release: Awaited<ReturnType<typeof startReleaseServer>>

  before(async () => {
    mkdirSync(join(root, 'stable'))
    writeFileSync(join(root, 'stable', 'latest.json'), '{"version": "9.0.0", "url": "{origin}/stable/Korth"}')
    release = await startReleaseServer(root)
  })
  after(() => {
    release.server.close()
    rmSync(root, { recursive: true, force: true })
  })

  for (const [path, status] of [
    ['/latest.json', 204],
    ['/beta/latest.json', 204],
    ['/stable/latest.json', 200],
    ['/stable/Korth', 404],
    ['/cut/latest.json', 404],
    // Climbing out of the folder stays inside it.
    ['/..%2f..%2fetc%2fpasswd', 404],
    ['/..%2flatest.json', 204],
  ] as const) {
    it(`answers ${status} for ${path}`, async () => {
      const res = await fetch(`${release.origin}${path}`)
      assert.equal(res.status, status)
      if (status === 200) assert.equal(((await res.json()) as { url: string }).url, `${release.origin}/stable/Korth`)
    })
  }
})
