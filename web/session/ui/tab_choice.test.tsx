import { cleanup, fireEvent, render } from '@solidjs/testing-library'
import { batch, createSignal, For } from 'solid-js'
import { afterEach, describe, expect, it } from 'vitest'
import { Tabs } from '../../shell/ui'
import { createUserTabChoice } from './tab_choice'

afterEach(cleanup)

function tabsWith(initial: string[], active: string, onOpen?: () => void) {
  const [ids, setIds] = createSignal(initial)
  const [value, setValue] = createSignal(active)
  const choice = createUserTabChoice(setValue)
  render(() => (
    <Tabs
      value={value()}
      onChange={choice.onChange}
      oncapture:pointerdown={choice.onPress}
      oncapture:click={choice.onPress}
      oncapture:keydown={choice.onPress}
    >
      <Tabs.List>
        <For each={ids()}>{(id) => <Tabs.Trigger value={id}>{id}</Tabs.Trigger>}</For>
      </Tabs.List>
      <button type="button" data-open onClick={() => onOpen?.()}>
        open
      </button>
    </Tabs>
  ))
  return { setIds, setValue, value }
}

describe('tab choice', () => {
  it('keeps a tab opened and made active at once, before its trigger is drawn', async () => {
    const tabs = tabsWith(['a'], 'a')
    batch(() => {
      tabs.setValue('b')
      tabs.setIds(['a', 'b'])
    })
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(tabs.value()).toBe('b')
  })

  it('keeps a tab opened by a button beside the triggers', async () => {
    const tabs = tabsWith(['a'], 'a', () =>
      batch(() => {
        tabs.setValue('b')
        tabs.setIds(['a', 'b'])
      }),
    )
    const open = document.querySelector('[data-open]')!
    fireEvent.pointerDown(open)
    fireEvent.click(open)
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(tabs.value()).toBe('b')
  })

  it('takes a click on a trigger as the choice', async () => {
    const tabs = tabsWith(['a', 'b'], 'a')
    const trigger = [...document.querySelectorAll('[data-slot="tabs-trigger"]')].find((t) => t.textContent === 'b')!
    fireEvent.pointerDown(trigger, { pointerType: 'mouse', button: 0 })
    fireEvent.pointerUp(trigger, { pointerType: 'mouse', button: 0 })
    fireEvent.click(trigger)
    expect(tabs.value()).toBe('b')
  })
})
