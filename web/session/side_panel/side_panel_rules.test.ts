import { describe, expect, it } from 'vitest'
import { closeTab, openTab } from '../../shell/layout_tabs'
import { normalizePath, fileTab } from '../file_paths'
import { defaultActiveTab, effectiveActiveTab, fileTabs, isPresent, normalizedTabs, opensListings, tabFromQuery } from './side_panel_rules'

const F = 'file://src/a.ts'
const G = 'file://src/b.ts'

describe('effective active tab', () => {
  it.each([
    ['the stored active tab', { all: [F, 'map'], active: 'map' }, true, 'map'],
    ['the review when the session has changes', { all: [F] }, true, 'review'],
    ['the first file tab', { all: ['context', G, F] }, false, G],
    ['context before listings', { all: ['listings', 'context'] }, false, 'context'],
    ['listings before customers and map', { all: ['map', 'customers', 'listings'] }, false, 'listings'],
    ['map when it is the only one', { all: ['map'] }, false, 'map'],
    ['never explore on its own: the review', { all: ['explore'] }, false, 'review'],
    ['the review with nothing at all', { all: [] }, false, 'review'],
    ['a stored active review', { all: [F], active: 'review' }, false, 'review'],
  ])('is %s', (_name, tabs, hasDiffs, expected) => {
    expect(effectiveActiveTab(tabs, hasDiffs)).toBe(expected)
  })
})

describe('default tab', () => {
  it.each([
    ['stores the review of a session with changes', { all: [] }, true, 'review'],
    ['stores the first file tab', { all: ['listings', F] }, false, F],
    ['stores context when it is present', { all: ['context', 'listings'] }, false, 'context'],
    ['stores nothing for listings alone', { all: ['listings'] }, false, undefined],
    ['stores nothing over an active tab', { all: [F], active: 'listings' }, true, undefined],
    ['stores nothing for an empty panel', { all: [] }, false, undefined],
  ])('%s', (_name, tabs, hasDiffs, expected) => {
    expect(defaultActiveTab(tabs, hasDiffs)).toBe(expected)
  })

  it.each([
    ['an empty panel without changes', { all: [] }, false, true],
    ['a panel with changes', { all: [] }, true, false],
    ['a panel with a file tab', { all: [F] }, false, false],
    ['a panel whose only tab is active but not listed', { all: [], active: 'explore' }, false, false],
  ])('opens the listings for %s: %s', (_name, tabs, hasDiffs, expected) => {
    expect(opensListings(tabs, hasDiffs)).toBe(expected)
  })
})

describe('tab list', () => {
  const normalize = (id: string) => fileTab(normalizePath(id, '/home/u/proj'))

  it('rewrites absolute file tabs to relative ones and collapses duplicates, the first kept', () => {
    const stored = ['listings', 'file:///home/u/proj/src/a.ts', F, 'file://./src/b.ts#L3', 'stray', 'map']
    expect(normalizedTabs(stored, normalize)).toEqual(['listings', F, G, 'stray', 'map'])
  })

  it('gives back the same list when nothing changes', () => {
    const stored = ['context', F, G]
    expect(normalizedTabs(stored, normalize)).toBe(stored)
  })

  it('keeps the fixed tabs at the front when one opens and lists file tabs after them', () => {
    let tabs = openTab(undefined, 'listings')
    tabs = openTab(tabs, F)
    tabs = openTab(tabs, 'map')
    expect(tabs).toEqual({ all: ['map', 'listings', F], active: 'map' })
    expect([isPresent(tabs, 'listings'), isPresent(tabs, 'customers'), fileTabs(tabs)]).toEqual([true, false, [F]])
    expect(closeTab(tabs, 'map')).toEqual({ all: ['listings', F], active: 'listings' })
  })

  it.each([
    ['listings', 'listings'],
    ['customers', 'customers'],
    ['map', undefined],
    ['', undefined],
    [null, undefined],
  ])('takes ?tab=%s as %s', (value, expected) => {
    expect(tabFromQuery(value)).toBe(expected)
  })
})
