// A text selection inside a file view, turned into the lines it covers.

export type SelectionSide = 'additions' | 'deletions'

/** Line numbers are the file's own, from 1; `start` is greater than `end` when selected upwards. */
export interface SelectedLines {
  start: number
  end: number
  side?: SelectionSide
  /** Present only when the end lies on the other side. */
  endSide?: SelectionSide
}

const VIEWER_TAG = 'diffs-container'

type ComposedSelection = Selection & {
  getComposedRanges?: (options: { shadowRoots: ShadowRoot[] }) => StaticRange[]
  direction?: string
}

/**
 * The selection's two ends inside the viewer's shadow content. WebKit reports a selection inside
 * a shadow tree at its host, so the composed range is asked for when the plain ends lie outside.
 */
function selectionEnds(selection: ComposedSelection, shadow: ShadowRoot): { anchor: Node; focus: Node } | undefined {
  const { anchorNode, focusNode } = selection
  if (anchorNode && focusNode && shadow.contains(anchorNode) && shadow.contains(focusNode)) {
    return selection.isCollapsed ? undefined : { anchor: anchorNode, focus: focusNode }
  }
  let ranges: StaticRange[] | undefined
  try {
    ranges = selection.getComposedRanges?.({ shadowRoots: [shadow] })
  } catch {
    return undefined
  }
  const range = ranges?.[0]
  if (!range || range.collapsed) return undefined
  const { startContainer: start, endContainer: end } = range
  if (!shadow.contains(start) || !shadow.contains(end)) return undefined
  return selection.direction === 'backward' ? { anchor: end, focus: start } : { anchor: start, focus: end }
}

function elementOf(node: Node): Element | null {
  return node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement
}

function lineOf(element: Element | null): number | undefined {
  const text = element?.closest('[data-line]')?.getAttribute('data-line')
  if (!text || !/^\d+$/.test(text)) return undefined
  return Number.parseInt(text, 10)
}

function sideOf(element: Element | null): SelectionSide | undefined {
  const code = element?.closest('[data-code]')
  if (!code) return undefined
  return code.hasAttribute('data-deletions') ? 'deletions' : 'additions'
}

/** The lines a non-empty selection inside the view's root covers; none when it is not fully inside. */
export function selectedLinesFrom(root: HTMLElement, selection: Selection | null): SelectedLines | undefined {
  const shadow = root.querySelector(VIEWER_TAG)?.shadowRoot
  if (!shadow || !selection) return undefined
  const ends = selectionEnds(selection as ComposedSelection, shadow)
  if (!ends) return undefined
  const anchor = elementOf(ends.anchor)
  const focus = elementOf(ends.focus)
  const start = lineOf(anchor)
  const end = lineOf(focus)
  if (start === undefined || end === undefined) return undefined
  const anchorSide = sideOf(anchor)
  const focusSide = sideOf(focus)
  const result: SelectedLines = { start, end }
  const side = anchorSide ?? focusSide
  if (side) result.side = side
  if (anchorSide && focusSide && anchorSide !== focusSide) result.endSide = focusSide
  return result
}
