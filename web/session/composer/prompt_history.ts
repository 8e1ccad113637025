// The two prompt histories, kept in the global store file: prompts sent in normal mode and in shell mode.
import { createStore } from 'solid-js/store'
import { createPersistedStore, StoreKey } from '../../client/persisted_store'
import type { PromptPart } from '../prompt_types'
import { addToHistory } from './history'

type HistoryValue = { entries: PromptPart[][] }

export function createPromptHistory(platform?: Parameters<typeof createPersistedStore>[2]) {
  const open = (key: string) =>
    createPersistedStore(StoreKey.global(key, [`${key}.v1`]), createStore<HistoryValue>({ entries: [] }), platform)
  const normal = open('prompt-history')
  const shell = open('prompt-history-shell')
  const of = (mode: 'normal' | 'shell') => (mode === 'shell' ? shell : normal)
  return {
    entries: (mode: 'normal' | 'shell'): readonly PromptPart[][] => of(mode)[0].entries,
    add(prompt: readonly PromptPart[], mode: 'normal' | 'shell') {
      const [store, setStore] = of(mode)
      const next = addToHistory(store.entries, prompt)
      if (next) setStore('entries', next)
    },
  }
}

export type PromptHistory = ReturnType<typeof createPromptHistory>
