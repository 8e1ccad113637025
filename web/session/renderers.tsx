// Which components draw diffs and files, and the Markdown parser: tool cards, the review and the
// Markdown view reach them through these contexts instead of importing a renderer themselves.
import type { Component } from 'solid-js'
import { defineContext } from '../shell/define_context'
import type { CodeProps } from './diff/code_view'
import type { DiffProps } from './diff/diff_view'
import type { MarkdownParser } from './markdown_parser'
import { workerMarkdownParser } from './markdown_worker_client'

const DiffComponentContext = defineContext({
  name: 'DiffComponent',
  init: (props: { component: Component<DiffProps> }) => props.component,
})
export const DiffComponentProvider = DiffComponentContext.provider
export const useDiffComponent = DiffComponentContext.use

const CodeComponentContext = defineContext({
  name: 'CodeComponent',
  init: (props: { component: Component<CodeProps> }) => props.component,
})
export const CodeComponentProvider = CodeComponentContext.provider
export const useCodeComponent = CodeComponentContext.use

const MarkedContext = defineContext({
  name: 'Marked',
  init: (): MarkdownParser => workerMarkdownParser(),
})
export const MarkedProvider = MarkedContext.provider
export const useMarked = MarkedContext.use
