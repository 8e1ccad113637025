// The diff and file views as the page's root hands them to the renderer contexts: loaded on first
// use, so the diff library stays out of the page's start.
import { lazy } from 'solid-js'

export const LazyDiff = lazy(() => import('./diff/diff_view').then((m) => ({ default: m.Diff })))
export const LazyCode = lazy(() => import('./diff/code_view').then((m) => ({ default: m.Code })))
