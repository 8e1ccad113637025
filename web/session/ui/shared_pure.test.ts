import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { allocateBars, totalChanges } from './diff_bars'
import { fileIconIds, fileIconTable, resolveFileIcon } from './file_icon_table'
import { draggableIdOf } from './tab_dragging'

describe('change bars', () => {
  it.each([
    [0, 0, [0, 0, 5]],
    [10, 10, [2, 2, 1]],
    [3, 2, [1, 1, 3]],
    [50, 3, [4, 1, 0]],
    [100, 0, [5, 0, 0]],
    [6, 0, [2, 0, 3]],
    [2, 1, [1, 1, 3]],
    [0, 4, [0, 1, 4]],
    [12, 9, [2, 2, 1]],
    [200, 180, [2, 2, 1]],
    [200, 20, [4, 1, 0]],
  ])('%i added and %i deleted give %o', (additions, deletions, [added, deleted, neutral]) => {
    expect(allocateBars(additions, deletions)).toEqual({ added, deleted, neutral })
  })

  it('sums a list of changes, absent counts as 0', () => {
    expect(totalChanges([{ additions: 1 }, { additions: 2, deletions: 0 }, { additions: 3 }])).toEqual({ additions: 6, deletions: 0 })
    expect(totalChanges(undefined)).toEqual({ additions: 0, deletions: 0 })
  })
})

describe('file icons', () => {
  it.each([
    ['README.md', 'Readme'],
    ['src/Main.RS', 'Rust'],
    ['package.json', 'Nodejs'],
    ['config.json', 'Json'],
    ['.env', 'Tune'],
    ['deploy/config.env', 'Tune'],
    ['ts', 'Typescript'],
    ['Makefile', 'Makefile'],
    ['app.dockerfile', 'Docker'],
    ['notes.', 'Document'],
    ['C:\\work\\src\\index.d.ts', 'TypescriptDef'],
    ['src/app.test.ts', 'TestTs'],
    ['src/', 'Document'],
    ['data.xlsx', 'Document'],
    ['', 'Document'],
    ['archive.tar.gz', 'Zip'],
    ['constructor', 'Document'],
  ])('%s shows %s', (path, icon) => {
    expect(resolveFileIcon(path)).toBe(icon)
  })

  it('has the full table and a sprite symbol for every icon it can give', () => {
    expect(Object.keys(fileIconTable.fileNames)).toHaveLength(106)
    expect(Object.keys(fileIconTable.fileExtensions)).toHaveLength(124)
    const ids = fileIconIds()
    expect(ids).toHaveLength(148)
    const sprite = readFileSync(join(process.cwd(), 'static', 'public', 'assets', 'sprite-Cw-OOOIB.svg'), 'utf8')
    const symbols = new Set([...sprite.matchAll(/<symbol id="([^"]+)"/g)].map((match) => match[1]))
    expect(ids.filter((id) => !symbols.has(id))).toEqual([])
  })
})

describe('draggableIdOf', () => {
  it.each([
    [{ draggable: { id: 'pty_1' } }, 'pty_1'],
    [{ draggable: { id: 3 } }, undefined],
    [{ draggable: null }, undefined],
    [{}, undefined],
    [null, undefined],
    ['pty_1', undefined],
  ])('%o gives %s', (event, id) => {
    expect(draggableIdOf(event)).toBe(id)
  })
})
