import { describe, expect, it } from 'vitest'
import { emptyListText, filterItems, fuzzyFilter } from './filter_items'

describe('filtering', () => {
  const words = ['session.new', 'settings.open', 'terminal.toggle', 'model.choose']

  it('keeps fuzzy matches of plain texts best first, and everything in order without a filter', () => {
    expect(fuzzyFilter(words, 'set')[0]).toBe('settings.open')
    expect(fuzzyFilter(words, 'tgl')).toEqual(['terminal.toggle'])
    expect(fuzzyFilter(words, '')).toEqual(words)
  })

  it('matches an item on any of its filter keys', () => {
    const items = [
      { id: 1, title: 'Open settings', description: 'Preferences' },
      { id: 2, title: 'New session', description: 'Start a chat' },
      { id: 3, title: 'Toggle terminal' },
    ]
    const ids = (f: string) => fuzzyFilter(items, f, ['title', 'description']).map((i) => i.id)
    expect(ids('prefer')).toEqual([1])
    expect(ids('chat')).toEqual([2])
    expect(ids('zzz')).toEqual([])
  })

  it('groups in order of first appearance, leaves out items without a group, and sorts', () => {
    const items = [
      { t: 'b', g: 'Two' },
      { t: 'a', g: 'One' },
      { t: 'c', g: 'Two' },
      { t: 'x', g: undefined },
      { t: 'a2', g: 'Two' },
    ]
    const byName = (g: { t: string; g?: string }) => g.g
    expect(filterItems(items, '', { groupBy: byName }).map((g) => [g.category, g.items.map((i) => i.t)])).toEqual([
      ['Two', ['b', 'c', 'a2']],
      ['One', ['a']],
    ])
    const sorted = filterItems(items, '', {
      groupBy: byName,
      sortBy: (a, b) => a.t.localeCompare(b.t),
      sortGroupsBy: (a, b) => a.category.localeCompare(b.category),
    })
    expect(sorted.map((g) => [g.category, g.items.map((i) => i.t)])).toEqual([
      ['One', ['a']],
      ['Two', ['a2', 'b', 'c']],
    ])
    expect(filterItems(['x', 'y'], '', {})).toEqual([{ category: '', items: ['x', 'y'] }])
  })

  it.each([
    ['abc', false, undefined, 'No results', '"abc"'],
    ['', true, undefined, 'Loading', '""'],
    ['q', true, 'No commands found', 'No commands found', '"q"'],
  ])('the empty text for %j (loading %s, message %j)', (filter, loading, message, expected, quoted) => {
    expect(emptyListText(filter, loading, message)).toEqual({ message: expected, filter: quoted })
  })
})
