// The diff and file views as the page's root hands them to the renderer contexts: loaded on first
// use, so the diff library stays out of the page's start. Until its code has loaded, a view holds its
// own place with an empty box; the wait never reaches a boundary further up, which would blank
// everything around it.
import { lazy, Suspense, type Component, type JSX } from 'solid-js'
import type { CodeProps } from './diff/code_view'
import type { DiffProps } from './diff/diff_view'

export function loadedInPlace<P extends object>(name: string, load: () => Promise<{ default: Component<P> }>): Component<P> {
  const View = lazy(load)
  return (props: P): JSX.Element => (
    <Suspense fallback={<div data-slot="view-loading" data-view={name} />}>
      <View {...props} />
    </Suspense>
  )
}

export const LazyDiff = loadedInPlace<DiffProps>('diff', () => import('./diff/diff_view').then((m) => ({ default: m.Diff })))
export const LazyCode = loadedInPlace<CodeProps>('code', () => import('./diff/code_view').then((m) => ({ default: m.Code })))
